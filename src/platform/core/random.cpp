/*
 * Produces repeatable random numbers from four 32-bit words of state. Every draw goes through
 * next, which advances that state, so the order and number of calls decide all later results. The
 * integer range scales the raw bits, while the other draws build on value.
 */
#include "platform/core/random.hpp"

#include <cmath>

namespace fernway {

namespace {

std::uint64_t splitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void Random::reseed(std::uint64_t seed) {
  std::uint64_t x = seed;
  const std::uint64_t a = splitMix(x);
  const std::uint64_t b = splitMix(x);
  // The two outputs differ, because splitMix maps distinct inputs to distinct outputs. The four
  // words therefore cannot all be zero, a state that next could never leave.
  state_[0] = static_cast<std::uint32_t>(a);
  state_[1] = static_cast<std::uint32_t>(a >> 32);
  state_[2] = static_cast<std::uint32_t>(b);
  state_[3] = static_cast<std::uint32_t>(b >> 32);
}

std::uint32_t Random::next() {
  const std::uint32_t result = rotl(state_[1] * 5, 7) * 9;
  const std::uint32_t t = state_[1] << 9;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 11);
  return result;
}

int Random::range(int lo, int hiExclusive) {
  if (hiExclusive <= lo) return lo;
  // Widened to 64 bits so that the full int range does not overflow. For range(5, 8) the span is
  // 3, and a draw of 0x80000000 gives pick 1 and result 6.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hiExclusive) - lo);
  // Lemire's multiply-shift: unbiased enough for spans far below 2^32.
  const std::uint64_t pick = (static_cast<std::uint64_t>(next()) * span) >> 32;
  return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(pick));
}

float Random::value() { return static_cast<float>(static_cast<double>(next()) / 4294967295.0); }

float Random::range(float lo, float hiInclusive) { return lo + (hiInclusive - lo) * value(); }

Vec3 Random::insideUnitSphere() {
  for (;;) {
    // Braces fix the order of the draws as x, y, z; in a parenthesised call the order would be up
    // to the compiler, and a seed could give different points.
    const Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec2 Random::insideUnitCircle() {
  for (;;) {
    const Vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Quat Random::rotation() {
  // Shoemake's uniform rotation from three uniform numbers.
  const float u1 = value();
  const float u2 = value() * 6.28318530718f;
  const float u3 = value() * 6.28318530718f;
  const float a = std::sqrt(1.0f - u1);
  const float b = std::sqrt(u1);
  return glm::normalize(Quat(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3)));
}

}  // namespace fernway
