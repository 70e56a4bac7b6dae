#pragma once

#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/transform.hpp"

namespace fernway {

// The viewer's rig: a tracking space under this object holding the centre-eye and hand anchors.
// The headset service poses the anchors from the device every frame, in the input phase, so
// everything after it in the frame sees this frame's head and hands.
//
// Anchors a scene does not set are found among the children by name ("TrackingSpace",
// "CenterEyeAnchor", "LeftHandAnchor", "RightHandAnchor") or created.
class CameraRig : public Component {
  FERNWAY_COMPONENT(CameraRig)

 public:
  Ref<Transform> trackingSpace;
  Ref<Transform> centerEyeAnchor;
  Ref<Transform> leftHandAnchor;
  Ref<Transform> rightHandAnchor;

  static void describe(Describer<CameraRig>& d);

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  Ref<Transform> ensureChild(const Ref<Transform>& given, Transform& parent, const char* name);
};

}  // namespace fernway
