#pragma once

#include <cstdint>

#include "platform/math/math.hpp"

namespace fernway {

// The engine's seedable generator (xoshiro128**). The draws are defined here, not by the standard
// library's distributions, so a seed gives the same numbers with any toolchain.
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }

  void reseed(std::uint64_t seed);
  std::uint32_t next();

  // Whole number in [lo, hiExclusive); lo when the range is empty.
  int range(int lo, int hiExclusive);
  // Real number in [lo, hiInclusive].
  float range(float lo, float hiInclusive);
  // Real number in [0, 1].
  float value();
  Vec3 insideUnitSphere();
  Vec2 insideUnitCircle();
  Quat rotation();

 private:
  std::uint32_t state_[4] = {};
};

}  // namespace fernway
