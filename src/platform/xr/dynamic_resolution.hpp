#pragma once
// Dynamic resolution on a headset: when frames come late the eye images are drawn smaller, in
// steps, and larger again once frames have headroom, within a lower and an upper render scale.

#include <cstdint>

namespace fernway {

class DynamicResolution {
 public:
  // The smallest render scale drawn (the low end of the designers' range for the largest).
  static constexpr float kMinScale = 0.5f;
  // Each step scales the image's sides by this much (down) or its inverse (up).
  static constexpr float kStep = 0.85f;
  // After a step, frames are left to show its effect before the next.
  static constexpr int kSettleFrames = 20;
  // Frames in a row on time, each with this much of its period to spare, before a step up.
  static constexpr int kHeadroomFrames = 90;
  static constexpr float kHeadroomBusy = 0.6f;

  // One frame: whether the runtime had to skip a display for the frame before, and how much of
  // the display period the last frame's own work took (0 to 1, more when it overran). Either
  // makes the frame late.
  void frame(bool missedDisplay, float busy);
  // The upper limit (the headset service's maximum render scale); the scale follows it down.
  void setLimit(float maxScale);
  // Off: the scale is the upper limit.
  void setEnabled(bool enabled);

  float scale() const { return enabled_ ? scale_ : limit_; }
  bool enabled() const { return enabled_; }
  std::uint64_t lateFrames() const { return late_; }
  std::uint64_t frames() const { return frames_; }

 private:
  float limit_ = 1.0f;
  float scale_ = 1.0f;
  bool enabled_ = true;
  int settle_ = 0;
  int onTime_ = 0;
  std::uint64_t late_ = 0, frames_ = 0;
};

}  // namespace fernway
