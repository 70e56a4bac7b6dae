/*
 * Poses a hand model each frame from its controller and from what the hand's grabber holds.
 * onStart resolves the animator's layer and parameter ids, then onFrame reads the touch sensors,
 * eases two blend weights towards them and writes everything to the animator. Separately, the
 * headset's focus events hide the hand's renderers and later bring back just the ones that were
 * hidden.
 */
#include "hands/hand_animator.hpp"

#include <algorithm>

#include "hands/grab_object.hpp"
#include "hands/grab_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

void VRHandAnimator::describe(Describer<VRHandAnimator>& d) {
  d.summary("Animates a hand model from its controller's triggers, touch sensors and held object");
  d.field("m_controller", &VRHandAnimator::m_controller)
      .doc("the controller of this hand, whose triggers and touch sensors are read")
      .field("m_animator", &VRHandAnimator::m_animator)
      .doc("the Animator of the hand model it poses")
      .field("m_defaultGrabPose", &VRHandAnimator::m_defaultGrabPose)
      .doc("the pose used when nothing is held, or when the held object has no VRGrabHandPose")
      .field("m_grabber", &VRHandAnimator::m_grabber)
      .doc("the grab component of this hand, which says what it holds");
}

void VRHandAnimator::onStart() {
  m_showAfterInputFocusAcquired.clear();
  if (Animator* a = m_animator.get()) {
    m_animLayerIndexPoint = a->layerIndex("Point Layer");
    m_animLayerIndexThumb = a->layerIndex("Thumb Layer");
    m_animParamIndexFlex = a->parameterId("Flex");
    m_animParamIndexPose = a->parameterId("Pose");
    m_animParamIndexPinch = a->parameterId("Pinch");
  }
  if (Headset* headset = engine().findSystem<Headset>()) {
    headset->inputFocusAcquired.subscribe(this, &VRHandAnimator::OnInputFocusAcquired);
    headset->inputFocusLost.subscribe(this, &VRHandAnimator::OnInputFocusLost);
    subscribed_ = true;
  }
}

// Unsubscribes so the headset holds no callback into a destroyed component; the system is looked
// up again because it may already be gone.
void VRHandAnimator::onDestroy() {
  if (!subscribed_) return;
  if (Headset* headset = engine().findSystem<Headset>()) {
    headset->inputFocusAcquired.unsubscribe(this, &VRHandAnimator::OnInputFocusAcquired);
    headset->inputFocusLost.unsubscribe(this, &VRHandAnimator::OnInputFocusLost);
  }
}

void VRHandAnimator::onFrame() {
  UpdateCapTouchStates();
  m_pointBlend = InputValueRateChange(m_isPointing, m_pointBlend);
  m_thumbsUpBlend = InputValueRateChange(m_isGivingThumbsUp, m_thumbsUpBlend);
  UpdateAnimStates();
}

void VRHandAnimator::UpdateCapTouchStates() {
  const Headset& headset = engine().system<Headset>();
  // A finger that is not near the trigger is read as stretched out, so the sensor value is
  // inverted; the thumb works the same way.
  m_isPointing = !headset.nearTouch(NearTouch::PrimaryIndexTrigger, m_controller);
  m_isGivingThumbsUp = !headset.nearTouch(NearTouch::PrimaryThumbButtons, m_controller);
}

float VRHandAnimator::InputValueRateChange(bool isDown, float value) const {
  // At 20 per second a full blend takes 0.05 s: at 90 Hz each frame moves it by about 0.22, so 0
  // reaches 1 on the fifth frame, where the clamp stops it.
  const float delta = engine().time().deltaTime * INPUT_RATE_CHANGE;
  return std::clamp(value + (isDown ? delta : -delta), 0.0f, 1.0f);
}

void VRHandAnimator::UpdateAnimStates() {
  Animator& animator = m_animator.checked();
  const Headset& headset = engine().system<Headset>();
  // The grabber clears grabObject in DelayNulls, so the held pose lasts about a frame beyond Drop.
  VRGrabObject* held = m_grabber.checked().grabObject.get();
  const bool holding = held != nullptr;
  const VRGrabHandPose* pose = m_defaultGrabPose.get();
  if (holding) {
    if (const auto* own = held->object().getComponent<VRGrabHandPose>()) pose = own;
  }
  // A default pose is needed even with an empty hand; without one, only a held object that brings
  // its own pose avoids this throw.
  if (!pose) throw MissingReference("VRGrabHandPose");
  // The enum's number is the value HandModel compares Pose with, so PingPongBall is sent as 2 and
  // the two orders must stay in step.
  animator.setInteger(m_animParamIndexPose, static_cast<int>(pose->PoseId()));
  animator.setFloat(m_animParamIndexFlex, headset.axis(Axis1D::PrimaryHandTrigger, m_controller));
  // The pose's permission counts only while holding: with a blend of 0.8 and pointing not allowed,
  // a holding hand gets 0 and an empty one 0.8.
  animator.setLayerWeight(m_animLayerIndexPoint, !holding || pose->AllowPointing() ? m_pointBlend : 0.0f);
  animator.setLayerWeight(m_animLayerIndexThumb, !holding || pose->AllowThumbsUp() ? m_thumbsUpBlend : 0.0f);
  animator.setFloat(m_animParamIndexPinch, headset.axis(Axis1D::PrimaryIndexTrigger, m_controller));
}

void VRHandAnimator::OnInputFocusLost() {
  if (!object().activeInHierarchy()) return;
  m_showAfterInputFocusAcquired.clear();
  for (Renderer* r : object().getComponentsInChildren<Renderer>()) {
    // Renderers that are already off, such as those hidden by the grabber during a hold, are left
    // out of the list so that regaining focus doesn't show them.
    if (!r->enabled()) continue;
    r->setEnabled(false);
    m_showAfterInputFocusAcquired.emplace_back(r);
  }
  m_restoreOnInputAcquired = true;
}

void VRHandAnimator::OnInputFocusAcquired() {
  if (!m_restoreOnInputAcquired) return;
  for (const Ref<Renderer>& r : m_showAfterInputFocusAcquired) {
    // A renderer may have been destroyed while focus was away, so each reference is tested before
    // use.
    if (Renderer* live = r.get()) live->setEnabled(true);
  }
  m_showAfterInputFocusAcquired.clear();
  m_restoreOnInputAcquired = false;
}

}  // namespace fernway
