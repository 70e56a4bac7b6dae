#pragma once
// What the generators share: seeded numbers, smooth 3D noise and a mesh writer that keeps every
// triangle facing the way its normals point.

#include <cstdint>

#include "platform/render/mesh.hpp"

namespace fernway::generators {

// A number in [0, 1) from a seed and an index.
float hashed(std::uint32_t seed, std::uint32_t i);

// Numbers in [0, 1) drawn one after the other: the same run for the same seed.
class Random {
 public:
  explicit Random(std::uint32_t seed) : seed_(seed) {}
  float next() { return hashed(seed_, draw_++); }
  float range(float lo, float hi) { return lo + (hi - lo) * next(); }

 private:
  std::uint32_t seed_;
  std::uint32_t draw_ = 0;
};

// Smooth value noise in [0, 1] over space, `octaves` octaves (1 to 6) each twice as fine.
float noise3(const Vec3& p, std::uint32_t seed, int octaves);

// Two unit vectors at right angles to `axis` and to each other.
void basisAround(const Vec3& axis, Vec3& side, Vec3& other);

class MeshBuilder {
 public:
  explicit MeshBuilder(Mesh& mesh) : mesh_(mesh) {}

  std::uint32_t vertex(const Vec3& position, const Vec3& normal, const Vec2& uv, const Color& color);
  // Turned, if need be, to face the way its vertices' normals point.
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
  // A triangle of its own three vertices with the face's normal (pointing away from `inside`):
  // hard edges, for facets.
  void facet(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& inside, const Color& c0, const Color& c1,
             const Color& c2);

 private:
  Mesh& mesh_;
};

}  // namespace fernway::generators
