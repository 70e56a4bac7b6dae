#pragma once
// A hand the headset tracks without a controller: its 26 joints in tracking space, in our axes,
// in the order of OpenXR's hand joint set. Each joint's +z points along the finger towards its
// tip and +y out of the back of the hand, as the hand model's own joints do.

#include <array>
#include <cmath>
#include <cstddef>

#include "platform/math/math.hpp"

namespace fernway {

inline constexpr std::size_t kHandJoints = 26;

enum class HandJoint : std::size_t {
  Palm,
  Wrist,
  ThumbMetacarpal,
  ThumbProximal,
  ThumbDistal,
  ThumbTip,
  IndexMetacarpal,
  IndexProximal,
  IndexIntermediate,
  IndexDistal,
  IndexTip,
  MiddleMetacarpal,
  MiddleProximal,
  MiddleIntermediate,
  MiddleDistal,
  MiddleTip,
  RingMetacarpal,
  RingProximal,
  RingIntermediate,
  RingDistal,
  RingTip,
  LittleMetacarpal,
  LittleProximal,
  LittleIntermediate,
  LittleDistal,
  LittleTip,
};

struct TrackedHand {
  // Every joint was located this frame, with finite values; otherwise the rest means nothing.
  bool tracked = false;
  std::array<Vec3, kHandJoints> positions{};
  std::array<Quat, kHandJoints> rotations{};

  const Vec3& position(HandJoint j) const { return positions[static_cast<std::size_t>(j)]; }
  const Quat& rotation(HandJoint j) const { return rotations[static_cast<std::size_t>(j)]; }

  // Tracked, and every joint's values finite (rotations of about unit length): safe to follow.
  bool usable() const {
    if (!tracked) return false;
    for (std::size_t j = 0; j < kHandJoints; ++j) {
      const Vec3& p = positions[j];
      const Quat& q = rotations[j];
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
      if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return false;
      if (glm::length(q) < 0.5f) return false;
    }
    return true;
  }
};

}  // namespace fernway
