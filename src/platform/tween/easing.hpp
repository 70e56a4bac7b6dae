#pragma once

#include "platform/core/reflection.hpp"

namespace fernway {

// Easing curves: each maps progress 0..1 to 0..1 (0 at 0, 1 at 1).
enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine };
FERNWAY_ENUM(Ease, Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine)

// The curve a tween uses unless told otherwise: quick at first, settling gently on the target.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased value of progress `t`, which is clamped to 0..1 first.
float ease(Ease curve, float t);

}  // namespace fernway
