#pragma once
// A tracked hand read as a touch controller, so that everything made for controllers works with
// bare hands: a pinch of thumb and index is the index trigger, a closed hand the hand trigger, and
// a pinch made with the palm up holds button One (the teleport: aim while pinched, jump on
// release). The controller's pose is the pinch point, turned as the palm is (fingers forward),
// so rays for panels and buttons start between thumb and index.

#include "platform/xr/headset.hpp"
#include "platform/xr/tracked_hand.hpp"

namespace fernway {

class HandGestures {
 public:
  // Thresholds with room between them, so that a hand held at the edge does not flicker.
  static constexpr float kPinchStart = 0.020f;  // metres between thumb and index tips
  static constexpr float kPinchEnd = 0.035f;
  static constexpr float kCloseStart = 0.045f;  // mean of the three lower fingertips to the palm
  static constexpr float kCloseEnd = 0.065f;
  static constexpr float kPalmUp = 0.5f;  // the palm's normal this far up at the pinch's start

  // This frame's controller for the hand; false (and `out` untouched) when it is not tracked.
  bool read(const TrackedHand& hand, ControllerState& out);
  // The hand was lost: the next pinch starts afresh.
  void reset() { *this = HandGestures{}; }

 private:
  enum class Pinch { None, Select, Teleport };
  Pinch pinch_ = Pinch::None;
  bool closed_ = false;
};

}  // namespace fernway
