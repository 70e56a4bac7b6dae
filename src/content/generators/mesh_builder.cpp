/*
 * Gives the generators repeatable randomness and a way to write triangles. noise3 blends hashed
 * values at whole-number lattice points, so the same seed and position give the same result with
 * no stored state. MeshBuilder appends to a mesh it does not own: vertices go in first, because
 * triangle reads their positions and normals to settle the winding.
 */
#include "content/generators/mesh_builder.hpp"

#include <algorithm>
#include <cmath>

namespace fernway::generators {

float hashed(std::uint32_t seed, std::uint32_t i) {
  std::uint32_t h = seed * 0x9E3779B9u ^ (i + 0x7F4A7C15u) * 0x85EBCA6Bu;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and never
  // rounds up to 1.
  return static_cast<float>(h >> 8) / 16777216.0f;
}

namespace {

float lattice(int x, int y, int z, std::uint32_t seed) {
  const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y), uz = static_cast<std::uint32_t>(z);
  return hashed(seed, ux * 73856093u ^ uy * 19349663u ^ uz * 83492791u);
}

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

float valueNoise(const Vec3& p, std::uint32_t seed) {
  // Rounding down, not towards zero, keeps the cells even across zero: x = -0.25 falls in cell -1,
  // 0.75 of the way along.
  const Vec3 f = glm::floor(p);
  const int x = static_cast<int>(f.x), y = static_cast<int>(f.y), z = static_cast<int>(f.z);
  const Vec3 t(smooth(p.x - f.x), smooth(p.y - f.y), smooth(p.z - f.z));
  float c[2][2];
  for (int dy = 0; dy < 2; ++dy) {
    for (int dz = 0; dz < 2; ++dz) {
      c[dy][dz] = glm::mix(lattice(x, y + dy, z + dz, seed), lattice(x + 1, y + dy, z + dz, seed), t.x);
    }
  }
  return glm::mix(glm::mix(c[0][0], c[0][1], t.z), glm::mix(c[1][0], c[1][1], t.z), t.y);
}

}  // namespace

float noise3(const Vec3& p, std::uint32_t seed, int octaves) {
  float sum = 0.0f, weight = 0.0f, amplitude = 1.0f;
  Vec3 q = p;
  for (int o = 0; o < std::clamp(octaves, 1, 6); ++o) {
    sum += valueNoise(q, seed + static_cast<std::uint32_t>(o) * 101u) * amplitude;
    weight += amplitude;
    amplitude *= 0.5f;
    q *= 2.03f;
  }
  // Dividing by the summed amplitudes, 1.75 for three octaves, keeps the result in the range of a
  // single octave.
  return sum / weight;
}

void basisAround(const Vec3& axis, Vec3& side, Vec3& other) {
  // `axis` must have unit length. Near the vertical the helper changes, since a cross product with
  // a parallel vector is zero and cannot be normalized.
  const Vec3 helper = std::abs(axis.y) < 0.9f ? kUp : kRight;
  side = glm::normalize(glm::cross(helper, axis));
  other = glm::cross(axis, side);
}

std::uint32_t MeshBuilder::vertex(const Vec3& position, const Vec3& normal, const Vec2& uv, const Color& color) {
  const float length = glm::length(normal);
  mesh_.vertices.push_back(position);
  mesh_.normals.push_back(length > 1e-6f ? normal / length : kUp);
  mesh_.uv.push_back(uv);
  mesh_.colors.push_back(color);
  return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
}

void MeshBuilder::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const Vec3 &pa = mesh_.vertices[a], &pb = mesh_.vertices[b], &pc = mesh_.vertices[c];
  const Vec3 wanted = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c];
  if (glm::dot(glm::cross(pb - pa, pc - pa), wanted) < 0.0f) std::swap(b, c);
  mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

void MeshBuilder::quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  triangle(a, b, c);
  triangle(a, c, d);
}

void MeshBuilder::facet(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& inside, const Color& c0,
                        const Color& c1, const Color& c2) {
  Vec3 n = glm::cross(p1 - p0, p2 - p0);
  if (glm::dot(n, (p0 + p1 + p2) / 3.0f - inside) < 0.0f) n = -n;
  // The three vertex calls may run in any order, but each index still reaches its own corner, and
  // triangle turns the winding to match `n`.
  triangle(vertex(p0, n, {0.0f, 0.0f}, c0), vertex(p1, n, {1.0f, 0.0f}, c1), vertex(p2, n, {0.5f, 1.0f}, c2));
}

}  // namespace fernway::generators
