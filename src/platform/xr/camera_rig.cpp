/*
 * Gives the viewer's rig its four transforms and ties it to the headset service. Creation fills in
 * the anchors a scene left unset, so that enabling can register the rig and pose it at once.
 * Disabling takes it off the service's list, and the per-frame posing then passes it by.
 */
#include "platform/xr/camera_rig.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

void CameraRig::describe(Describer<CameraRig>& d) {
  d.summary("Poses the tracking space, the eye and the hand anchors from the headset every frame");
  d.field("trackingSpace", &CameraRig::trackingSpace)
      .doc("the headset's floor-level origin (made as the child TrackingSpace when not given)")
      .field("centerEyeAnchor", &CameraRig::centerEyeAnchor)
      .doc("the head, between the eyes: the view's camera goes here (made as TrackingSpace/CenterEyeAnchor)")
      .field("leftHandAnchor", &CameraRig::leftHandAnchor)
      .doc("the left controller's pose (made as TrackingSpace/LeftHandAnchor)")
      .field("rightHandAnchor", &CameraRig::rightHandAnchor)
      .doc("the right controller's pose (made as TrackingSpace/RightHandAnchor)");
}

Ref<Transform> CameraRig::ensureChild(const Ref<Transform>& given, Transform& parent, const char* name) {
  // A transform the scene has set is used where it is; it is not moved under `parent`.
  if (given) return given;
  if (Transform* existing = parent.find(name)) return Ref<Transform>(existing);
  return Ref<Transform>(scene().createObject(name, &parent).transform());
}

void CameraRig::onCreate() {
  // The tracking space comes first because the three anchors are looked up and created under it.
  trackingSpace = ensureChild(trackingSpace, transform(), "TrackingSpace");
  Transform& space = *trackingSpace;
  centerEyeAnchor = ensureChild(centerEyeAnchor, space, "CenterEyeAnchor");
  leftHandAnchor = ensureChild(leftHandAnchor, space, "LeftHandAnchor");
  rightHandAnchor = ensureChild(rightHandAnchor, space, "RightHandAnchor");
}

void CameraRig::onEnable() {
  Headset& headset = engine().system<Headset>();
  headset.addRig(*this);
  // Without this a rig enabled after the input phase would keep unposed anchors until the next
  // frame.
  headset.poseRig(*this);
}

void CameraRig::onDisable() { engine().system<Headset>().removeRig(*this); }

}  // namespace fernway
