#include "platform/math/noise.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace fernway {

namespace {

// A fixed permutation, made once from a small generator so the field is the same in every run.
const std::array<std::uint8_t, 512>& permutation() {
  static const std::array<std::uint8_t, 512> table = [] {
    std::array<std::uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::uint32_t state = 0x9E3779B9u;
    for (int i = 255; i > 0; --i) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      std::swap(p[static_cast<std::size_t>(i)], p[state % static_cast<std::uint32_t>(i + 1)]);
    }
    std::array<std::uint8_t, 512> doubled{};
    for (std::size_t i = 0; i < 512; ++i) doubled[i] = p[i & 255];
    return doubled;
  }();
  return table;
}

float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of the corner's unit gradient (one of eight directions) with the offset.
float gradient(std::uint8_t hash, float x, float y) {
  constexpr float d = 0.70710678f;
  switch (hash & 7) {
    case 0: return x;
    case 1: return -x;
    case 2: return y;
    case 3: return -y;
    case 4: return d * (x + y);
    case 5: return d * (x - y);
    case 6: return d * (-x + y);
    default: return d * (-x - y);
  }
}

}  // namespace

float perlinNoise(float x, float y) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(static_cast<std::int64_t>(fx) & 255);
  const int iy = static_cast<int>(static_cast<std::int64_t>(fy) & 255);
  const float dx = x - fx, dy = y - fy;
  const auto& p = permutation();
  const auto at = [&](int i, int j) { return p[static_cast<std::size_t>(p[static_cast<std::size_t>(i)] + j)]; };
  const float n00 = gradient(at(ix, iy), dx, dy);
  const float n10 = gradient(at(ix + 1, iy), dx - 1.0f, dy);
  const float n01 = gradient(at(ix, iy + 1), dx, dy - 1.0f);
  const float n11 = gradient(at(ix + 1, iy + 1), dx - 1.0f, dy - 1.0f);
  const float u = fade(dx), v = fade(dy);
  const float nx0 = n00 + u * (n10 - n00), nx1 = n01 + u * (n11 - n01);
  const float n = nx0 + v * (nx1 - nx0);
  // Unit gradients keep |n| within √2/2; scale that to the full 0..1 range.
  return std::clamp(0.5f + n * 0.70710678f, 0.0f, 1.0f);
}

}  // namespace fernway
