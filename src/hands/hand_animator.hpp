#pragma once

#include <vector>

#include "platform/anim/animator.hpp"
#include "platform/core/component.hpp"
#include "platform/core/reflection.hpp"
#include "platform/render/renderers.hpp"
#include "platform/xr/controller.hpp"

namespace fernway {

class VRGrabHandPose;
class VRSimpleGrabSystem;

// Drives a hand model's animator from its controller: grip and trigger values curl the fingers,
// the near-touch sensors blend pointing and thumbs-up in and out, and the held object's pose
// replaces the default one. Hides the hand's renderers while the app has lost input focus.
class VRHandAnimator : public Component {
  FERNWAY_COMPONENT(VRHandAnimator)

 public:
  static constexpr float INPUT_RATE_CHANGE = 20.0f;

  Controller m_controller = Controller::None;
  Ref<Animator> m_animator;
  Ref<VRGrabHandPose> m_defaultGrabPose;
  Ref<VRSimpleGrabSystem> m_grabber;

  static void describe(Describer<VRHandAnimator>& d);

  void UpdateCapTouchStates();
  float InputValueRateChange(bool isDown, float value) const;
  void UpdateAnimStates();
  void OnInputFocusLost();
  void OnInputFocusAcquired();

  float pointBlend() const { return m_pointBlend; }
  float thumbsUpBlend() const { return m_thumbsUpBlend; }
  bool isPointing() const { return m_isPointing; }
  bool isGivingThumbsUp() const { return m_isGivingThumbsUp; }

  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  std::vector<Ref<Renderer>> m_showAfterInputFocusAcquired;
  int m_animLayerIndexPoint = -1;
  int m_animLayerIndexThumb = -1;
  int m_animParamIndexFlex = -1;
  int m_animParamIndexPose = -1;
  int m_animParamIndexPinch = -1;
  bool m_isPointing = false;
  bool m_isGivingThumbsUp = false;
  float m_pointBlend = 0.0f;
  float m_thumbsUpBlend = 0.0f;
  bool m_restoreOnInputAcquired = false;
  bool subscribed_ = false;
};

}  // namespace fernway
