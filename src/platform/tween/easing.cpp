/*
 * Maps tween progress to eased progress with one formula per curve, after clamping the input to
 * 0..1.
 */
#include "platform/tween/easing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernway {

float ease(Ease curve, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float halfPi = std::numbers::pi_v<float> / 2.0f;
  switch (curve) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.0f - t);
    // Two parabolas that meet at 0.5: progress 0.25 gives 0.125, and 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
      const float u = 1.0f - t;
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
    }
    case Ease::InSine: return 1.0f - std::cos(t * halfPi);
    case Ease::OutSine: return std::sin(t * halfPi);
    case Ease::InOutSine: return 0.5f * (1.0f - std::cos(t * 2.0f * halfPi));
  }
  // Reached only by a value that is none of the enumerators, which then acts as Linear.
  return t;
}

}  // namespace fernway
