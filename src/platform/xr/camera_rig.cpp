/*
 * Fills in a rig's missing transforms on creation and keeps the rig registered with the headset
 * service, which does the posing, while it is enabled.
 */
#include "platform/xr/camera_rig.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

void CameraRig::describe(Describer<CameraRig>& d) {
  d.summary("Poses the tracking space, the eye and the hand anchors from the headset every frame");
  d.field("trackingSpace", &CameraRig::trackingSpace)
      .field("centerEyeAnchor", &CameraRig::centerEyeAnchor)
      .field("leftHandAnchor", &CameraRig::leftHandAnchor)
      .field("rightHandAnchor", &CameraRig::rightHandAnchor);
}

Ref<Transform> CameraRig::ensureChild(const Ref<Transform>& given, Transform& parent, const char* name) {
  // A reference the scene has set wins, then a child of that name; only when both are missing is
  // an object created.
  if (given) return given;
  if (Transform* existing = parent.find(name)) return Ref<Transform>(existing);
  return Ref<Transform>(scene().createObject(name, &parent).transform());
}

void CameraRig::onCreate() {
  // The tracking space has to be settled first, because the three anchors are looked up and
  // created under it.
  trackingSpace = ensureChild(trackingSpace, transform(), "TrackingSpace");
  Transform& space = *trackingSpace;
  centerEyeAnchor = ensureChild(centerEyeAnchor, space, "CenterEyeAnchor");
  leftHandAnchor = ensureChild(leftHandAnchor, space, "LeftHandAnchor");
  rightHandAnchor = ensureChild(rightHandAnchor, space, "RightHandAnchor");
}

void CameraRig::onEnable() {
  Headset& headset = engine().system<Headset>();
  headset.addRig(*this);
  // Posing at once puts the anchors at the last polled head and hands rather than leaving them
  // unposed until the next input phase.
  headset.poseRig(*this);
}

void CameraRig::onDisable() { engine().system<Headset>().removeRig(*this); }

}  // namespace fernway
