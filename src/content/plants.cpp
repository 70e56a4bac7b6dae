/*
 * Builds grass and flower meshes vertex by vertex, with no files involved. Both builders push
 * vertices through one helper that returns the new index, then join those indices into triangles.
 * The tuft takes its variety from a seeded hash, while the flower is the same for the same
 * measurements. Vertex colours carry both the shading and, in alpha, the share of tint.
 */
#include "content/plants.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernway::procedural {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A number in [0, 1) from a seed and an index: the same tuft for the same seed.
float hashed(std::uint32_t seed, std::uint32_t i) {
  // The mixed value is cut to its top 24 bits, which a float holds exactly, so the quotient cannot
  // round up to 1.
  std::uint32_t h = seed * 0x9E3779B9u ^ (i + 0x7F4A7C15u) * 0x85EBCA6Bu;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return static_cast<float>(h >> 8) / 16777216.0f;
}

// Grows the four vertex arrays together, so one index fits them all. The normal may have any
// length except zero, which cannot be normalised.
std::uint32_t add(Mesh& m, const Vec3& p, const Vec3& normal, const Vec2& uv, const Color& color) {
  m.vertices.push_back(p);
  m.normals.push_back(glm::normalize(normal));
  m.uv.push_back(uv);
  m.colors.push_back(color);
  return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

Color grey(float v, float alpha) { return {v, v, v, alpha}; }

}  // namespace

std::shared_ptr<Mesh> grassTuft(std::string name, float height, float spread, int blades, std::uint32_t seed) {
  auto m = std::make_shared<Mesh>(std::move(name));
  const int n = std::clamp(blades, 1, 64);
  const float width = height * 0.12f;
  // Counts the random draws, four to a blade. Adding or reordering a draw changes the look of
  // existing seeds.
  std::uint32_t draw = 0;
  for (int b = 0; b < n; ++b) {
    // Each blade keeps to the first 80% of its own sector: with 4 blades, blade 1 falls between 90
    // and 162 degrees, so blades never share a direction.
    const float angle = 2.0f * kPi * (static_cast<float>(b) + hashed(seed, draw++) * 0.8f) / static_cast<float>(n);
    const Vec3 out(std::cos(angle), 0.0f, std::sin(angle));
    const Vec3 side(-out.z, 0.0f, out.x);
    // Roots lie within a quarter of the spread and the lean adds at most half, so with a spread of
    // 0.4 a tip ends less than 0.3 from the middle.
    const Vec3 root = out * (spread * 0.25f * hashed(seed, draw++));
    const float tall = height * (0.7f + 0.3f * hashed(seed, draw++));
    const float lean = spread * 0.5f * (0.5f + 0.5f * hashed(seed, draw++));
    // One triangle a blade: the fewest vertices for a software rasteriser to move each frame.
    // Up-leaning normals on the side that faces out.
    const Vec3 normal = out * 0.35f + kUp;
    const Vec3 tip = root + out * lean + kUp * tall;
    const std::uint32_t a = add(*m, root - side * width * 0.5f, normal, {0.0f, 0.0f}, grey(0.5f, 1.0f));
    const std::uint32_t c = add(*m, root + side * width * 0.5f, normal, {1.0f, 0.0f}, grey(0.5f, 1.0f));
    const std::uint32_t f = add(*m, tip, normal, {0.5f, 1.0f}, grey(1.0f, 1.0f));
    m->indices.insert(m->indices.end(), {a, c, f});
  }
  return m;
}

std::shared_ptr<Mesh> flower(std::string name, float height, float headRadius, int petals) {
  auto m = std::make_shared<Mesh>(std::move(name));
  const int n = std::clamp(petals, 3, 64);
  // Alpha 0 keeps the plant's tint off the stem.
  const Color stem(0.32f, 0.52f, 0.22f, 0.0f);
  // The lower bound keeps the stem of a tiny flower from thinning to nothing.
  const float w = std::max(headRadius * 0.18f, 0.004f);
  // Two crossed strips for the stem, leaning a little so it is not a rod.
  const Vec3 top(headRadius * 0.3f, height, 0.0f);
  for (int k = 0; k < 2; ++k) {
    const Vec3 side = k == 0 ? Vec3(w, 0.0f, 0.0f) : Vec3(0.0f, 0.0f, w);
    const Vec3 normal = (k == 0 ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(1.0f, 0.0f, 0.0f)) * 0.4f + kUp;
    const std::uint32_t a =
        add(*m, -side, normal, {0.0f, 0.0f}, Color(stem.r * 0.7f, stem.g * 0.7f, stem.b * 0.7f, 0.0f));
    const std::uint32_t b =
        add(*m, side, normal, {1.0f, 0.0f}, Color(stem.r * 0.7f, stem.g * 0.7f, stem.b * 0.7f, 0.0f));
    const std::uint32_t c = add(*m, top + side * 0.6f, normal, {1.0f, 1.0f}, stem);
    const std::uint32_t d = add(*m, top - side * 0.6f, normal, {0.0f, 1.0f}, stem);
    m->indices.insert(m->indices.end(), {a, b, c, a, c, d});
  }
  // The head: a star of one triangle a petal around a yellow heart.
  const Vec3 heart = top + Vec3(0.0f, headRadius * 0.15f, 0.0f);
  const std::uint32_t centre = add(*m, heart, kUp, {0.5f, 0.5f}, Color(1.0f, 0.86f, 0.3f, 0.0f));
  for (int i = 0; i < n; ++i) {
    const float angle = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
    // A petal fills 80% of its sector: with 5 petals that is 57.6 of 72 degrees, leaving a gap of
    // 14.4 between neighbours.
    const float half = kPi / static_cast<float>(n) * 0.8f;
    std::uint32_t edge[2];
    for (int k = 0; k < 2; ++k) {
      const float a = angle + (k == 0 ? -half : half);
      // The rim lies below the heart, so the head is a shallow cone. Colour and alpha blend from
      // the untinted heart to the tinted rim.
      const Vec3 p = heart + Vec3(std::cos(a) * headRadius, -0.2f * headRadius, std::sin(a) * headRadius);
      edge[k] = add(*m, p, kUp, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}, Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    m->indices.insert(m->indices.end(), {centre, edge[0], edge[1]});
  }
  return m;
}

}  // namespace fernway::procedural
