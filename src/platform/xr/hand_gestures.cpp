/*
 * Turns fingertip distances into a controller state through two latched gestures, a closed hand
 * and a pinch, which carry over from one read to the next. The closed test runs first because it
 * decides whether a pinch may start and whether a Select may go on.
 */
#include "platform/xr/hand_gestures.hpp"

namespace fernway {

bool HandGestures::read(const TrackedHand& hand, ControllerState& out) {
  if (!hand.usable()) return false;
  const Vec3& thumb = hand.position(HandJoint::ThumbTip);
  const Vec3& index = hand.position(HandJoint::IndexTip);
  const Vec3& palm = hand.position(HandJoint::Palm);
  const Quat palmTurn = glm::normalize(hand.rotation(HandJoint::Palm));

  const float lowerTips = (glm::distance(hand.position(HandJoint::MiddleTip), palm) +
                           glm::distance(hand.position(HandJoint::RingTip), palm) +
                           glm::distance(hand.position(HandJoint::LittleTip), palm)) /
                          3.0f;
  // At a mean of 0.055 m a closed hand stays closed and an open one stays open.
  closed_ = closed_ ? lowerTips < kCloseEnd : lowerTips < kCloseStart;

  const float apart = glm::distance(thumb, index);
  if (pinch_ == Pinch::None && apart < kPinchStart && !closed_) {
    const Vec3 palmNormal = palmTurn * Vec3(0.0f, -1.0f, 0.0f);
    // The kind is chosen once, at the start, so turning the palm during a pinch does not swap
    // Select and Teleport.
    pinch_ = palmNormal.y > kPalmUp ? Pinch::Teleport : Pinch::Select;
  } else if (pinch_ != Pinch::None && (apart > kPinchEnd || (pinch_ == Pinch::Select && closed_))) {
    // Closing the hand ends a Select, while a Teleport lasts until the tips part.
    pinch_ = Pinch::None;
  }

  ControllerState c;
  c.position = (thumb + index) * 0.5f;
  c.rotation = palmTurn;
  if (pinch_ == Pinch::Teleport) c.buttons |= static_cast<std::uint32_t>(Button::One);
  c.axis1D[static_cast<std::size_t>(Axis1D::PrimaryIndexTrigger)] = pinch_ == Pinch::Select ? 1.0f : 0.0f;
  c.axis1D[static_cast<std::size_t>(Axis1D::PrimaryHandTrigger)] = closed_ ? 1.0f : 0.0f;
  // Thumb and index near each other read as a finger on the trigger: the hand model's index curls.
  c.nearTouch[static_cast<std::size_t>(NearTouch::PrimaryIndexTrigger)] = apart < kPinchEnd * 1.5f;
  out = c;
  return true;
}

}  // namespace fernway
