/*
 * Lowers the eye images' render scale after a late frame and raises it after a run of frames with
 * headroom, pausing after each step; late frames are counted even while it is off.
 */
#include "platform/xr/dynamic_resolution.hpp"

#include <algorithm>
#include <cmath>

namespace fernway {

void DynamicResolution::frame(bool missedDisplay, float busy) {
  // A frame whose own work outlasts the display period is late whatever the runtime shows.
  const bool late = missedDisplay || busy > 1.0f;
  ++frames_;
  if (late) ++late_;
  if (!enabled_) return;
  if (settle_ > 0) --settle_;
  // The negated comparison makes a NaN `busy` end the run too. A frame at 0.7 is not late but also
  // ends it.
  onTime_ = late || !(busy < kHeadroomBusy) ? 0 : onTime_ + 1;
  if (late && settle_ == 0 && scale_ > kMinScale) {
    scale_ = std::max(kMinScale, scale_ * kStep);
    settle_ = kSettleFrames;
  } else if (onTime_ >= kHeadroomFrames && scale_ < limit_) {
    scale_ = std::min(limit_, scale_ / kStep);
    onTime_ = 0;
    settle_ = kSettleFrames;
  }
}

void DynamicResolution::setLimit(float maxScale) {
  if (!std::isfinite(maxScale) || maxScale <= 0.0f) return;
  limit_ = std::max(maxScale, kMinScale);
  scale_ = std::min(scale_, limit_);
}

void DynamicResolution::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled_) scale_ = limit_;
}

}  // namespace fernway
