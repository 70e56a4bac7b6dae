/*
 * Stores axis values at once, while key changes wait for latch().
 */
#include "platform/core/keyboard.hpp"

#include <algorithm>
#include <cmath>

namespace fernway {

void Keyboard::setAxis(std::string_view axis, float value) {
  // NaN would pass through clamp, so non-finite input becomes 0.
  const float v = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
  if (axis == "Horizontal") horizontal_ = v;
  if (axis == "Vertical") vertical_ = v;
}

float Keyboard::axis(std::string_view axis) const {
  if (axis == "Horizontal") return horizontal_;
  if (axis == "Vertical") return vertical_;
  return 0.0f;
}

void Keyboard::latch() {
  // Must come before held_ is overwritten, or getKeyDown and getKeyUp would never report a change.
  previous_ = held_;
  held_ = pending_;
}

}  // namespace fernway
