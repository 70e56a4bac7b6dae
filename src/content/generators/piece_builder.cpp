/*
 * Builds meshes out of rounded pieces. blob and limb append vertices, colours and triangles to the
 * one mesh a PieceBuilder holds, offsetting their indices by what is already there, so several
 * pieces can share it. Neither writes normals: finish drops the empty triangles, works the normals
 * out and hands the mesh over, so it is called after the last piece. roundedBox stands apart, with
 * a mesh of its own and normals taken directly from the shape.
 */
#include "content/generators/piece_builder.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/procedural.hpp"

namespace fernway::generators {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Any unit vector at right angles to `v`.
Vec3 across(const Vec3& v) {
  const Vec3 other = std::abs(v.y) < 0.9f ? kUp : kRight;
  return glm::normalize(glm::cross(v, other));
}

}  // namespace

// `unit` must have unit length: its squared parts are the weights and sum to 1, so the blend stays
// within the noise's own range. Each plane counts by the axis it leaves out; at (0, 1, 0) only the
// x-z sample counts.
float sphereNoise(const Vec3& unit, float frequency, std::uint32_t seed) {
  // Two planar noises blended across the sphere: no seam, no pinch at the poles.
  const float a = procedural::fractalNoise(unit.x * frequency + 7.1f, unit.z * frequency + 3.3f, seed);
  const float b = procedural::fractalNoise(unit.y * frequency + 1.7f, unit.x * frequency - 5.9f, seed + 17u);
  const float c = procedural::fractalNoise(unit.z * frequency - 2.3f, unit.y * frequency + 9.4f, seed + 31u);
  const Vec3 w = unit * unit;
  return a * w.y + b * w.z + c * w.x;
}

PieceBuilder::PieceBuilder(std::string name) : mesh_(std::make_shared<Mesh>(std::move(name))) {}

// Vertices go in as top pole, rings downwards, then bottom pole, the order that `ring` and
// `bottom` rely on. With 12 segments there are 12 columns and 6 bands, so 5 rings between the
// poles and 62 vertices.
void PieceBuilder::blob(int segments, const Place& place, const Shade& shade) {
  Mesh& m = *mesh_;
  const int columns = std::max(segments, 4), rings = std::max(columns / 2, 3);
  const auto first = static_cast<std::uint32_t>(m.vertices.size());
  std::vector<Vec3> units;
  const auto put = [&](const Vec3& unit) {
    const Vec3 at = place(unit);
    units.push_back(unit);
    m.vertices.push_back(at);
    m.uv.emplace_back(0.5f + 0.5f * unit.x, 0.5f + 0.5f * unit.y);
    m.colors.push_back(shade(unit, at));
  };
  put(kUp);
  for (int r = 1; r < rings; ++r) {
    const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s < columns; ++s) {
      const float theta = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(columns);
      put(Vec3(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)));
    }
  }
  put(-kUp);
  const auto ring = [&](int r, int s) {
    return first + 1u + static_cast<std::uint32_t>((r - 1) * columns + (s % columns));
  };
  const std::uint32_t bottom = first + 1u + static_cast<std::uint32_t>((rings - 1) * columns);
  // Wound to face out on the unit sphere; `place` stretches and turns without mirroring, so they
  // still face out where it puts them.
  const auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec3 ua = units[a - first], ub = units[b - first], uc = units[c - first];
    if (glm::dot(glm::cross(ub - ua, uc - ua), ua + ub + uc) < 0.0f) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  };
  for (int s = 0; s < columns; ++s) {
    triangle(first, ring(1, s + 1), ring(1, s));
    triangle(bottom, ring(rings - 1, s), ring(rings - 1, s + 1));
    for (int r = 1; r + 1 < rings; ++r) {
      triangle(ring(r, s), ring(r, s + 1), ring(r + 1, s + 1));
      triangle(ring(r, s), ring(r + 1, s + 1), ring(r + 1, s));
    }
  }
}

void PieceBuilder::ellipsoid(const Vec3& centre, const Vec3& radii, const Quat& turn, int segments, const Shade& shade,
                             const std::function<float(const Vec3&)>& bumps) {
  blob(
      segments, [&](const Vec3& u) { return centre + turn * (radii * u * (bumps ? bumps(u) : 1.0f)); }, shade);
}

// Each spine entry holds a point in x, y, z and a radius in w. A spine of fewer than two points,
// or of no length, adds nothing to the mesh.
void PieceBuilder::limb(std::span<const Vec4> spine, int segments, const std::function<Color(float)>& shade) {
  if (spine.size() < 2) return;
  Mesh& m = *mesh_;
  const int columns = std::max(segments, 3);
  const auto first = static_cast<std::uint32_t>(m.vertices.size());
  const std::size_t firstIndex = m.indices.size();
  // Each ring: its centre, radius, frame and share along. Caps: rings closing to a point past
  // each end, on a quarter circle, so the ends are round.
  struct Ring {
    Vec3 centre, tangent, side;
    float radius, along;
  };
  std::vector<Ring> rings;
  float total = 0.0f;
  std::vector<float> at(spine.size(), 0.0f);
  for (std::size_t i = 1; i < spine.size(); ++i) {
    total += glm::length(Vec3(spine[i]) - Vec3(spine[i - 1]));
    // Running length, later divided by the total: points at 0, 1 and 4 m along get shares 0, 0.25
    // and 1, so colour follows distance and not point count.
    at[i] = total;
  }
  if (total <= 0.0f) return;
  Vec3 side{0.0f};
  for (std::size_t i = 0; i < spine.size(); ++i) {
    const Vec3 p(spine[i]);
    // An inner point takes its direction from both neighbours, an end from its only one; the two
    // points used must differ, or there is no direction to normalize.
    const Vec3 before = i > 0 ? Vec3(spine[i - 1]) : p, after = i + 1 < spine.size() ? Vec3(spine[i + 1]) : p;
    const Vec3 tangent = glm::normalize(after - before);
    // Carried along the spine without twisting.
    side = i == 0 ? across(tangent) : glm::normalize(side - tangent * glm::dot(side, tangent));
    rings.push_back({p, tangent, side, spine[i].w, at[i] / total});
  }
  constexpr int kCapRings = 3;
  std::vector<Ring> out;
  const Ring start = rings.front(), end = rings.back();
  for (int k = kCapRings; k >= 1; --k) {
    // The angles are 67.5, 45 and 22.5 degrees, outermost first so that the rings run in order
    // from the tip. At radius 1 the outermost lies 0.92 out and is 0.38 wide from its centre.
    // Dividing by the count plus one keeps it from shrinking onto the tip.
    const float a = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(kCapRings + 1);
    out.push_back({start.centre - start.tangent * (start.radius * std::sin(a)), start.tangent, start.side,
                   start.radius * std::cos(a), 0.0f});
  }
  out.insert(out.end(), rings.begin(), rings.end());
  for (int k = 1; k <= kCapRings; ++k) {
    const float a = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(kCapRings + 1);
    out.push_back(
        {end.centre + end.tangent * (end.radius * std::sin(a)), end.tangent, end.side, end.radius * std::cos(a), 1.0f});
  }
  std::vector<Vec3> inside;
  for (const Ring& r : out) {
    const Vec3 up = glm::cross(r.tangent, r.side);
    const Color c = shade(r.along);
    for (int s = 0; s < columns; ++s) {
      const float theta = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(columns);
      m.vertices.push_back(r.centre + (r.side * std::cos(theta) + up * std::sin(theta)) * r.radius);
      m.uv.emplace_back(static_cast<float>(s) / static_cast<float>(columns), r.along);
      m.colors.push_back(c);
    }
  }
  const auto n = static_cast<std::uint32_t>(columns);
  for (std::uint32_t r = 0; r + 1 < out.size(); ++r) {
    for (std::uint32_t s = 0; s < n; ++s) {
      const std::uint32_t a = first + r * n + s, b = first + r * n + (s + 1) % n;
      m.indices.insert(m.indices.end(), {a, b, b + n, a, b + n, a + n});
      // One entry per triangle, in index order, because faceOutward pairs them by count; the two
      // halves of a quad therefore need two.
      inside.push_back(out[r].centre);
      inside.push_back(out[r].centre);
    }
  }
  // The tips: a point on the spine's line just past each end.
  const auto tip = [&](const Vec3& p, std::uint32_t ringStart, const Vec3& centre) {
    const auto t = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back(p);
    m.uv.emplace_back(0.5f, 0.5f);
    m.colors.push_back(m.colors[ringStart]);
    for (std::uint32_t s = 0; s < n; ++s) {
      m.indices.insert(m.indices.end(), {t, ringStart + s, ringStart + (s + 1) % n});
      inside.push_back(centre);
    }
  };
  tip(start.centre - start.tangent * start.radius, first, start.centre);
  tip(end.centre + end.tangent * end.radius, first + static_cast<std::uint32_t>(out.size() - 1) * n, end.centre);
  faceOutward(firstIndex, inside);
}

// Swaps two corners of a triangle that faces its inner point, from `firstIndex` on, leaving
// earlier pieces alone. `inside` must not be empty; if it is short, its last point serves the
// rest.
void PieceBuilder::faceOutward(std::size_t firstIndex, const std::vector<Vec3>& inside) {
  Mesh& m = *mesh_;
  for (std::size_t i = firstIndex, t = 0; i + 2 < m.indices.size(); i += 3, ++t) {
    const Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
    const Vec3 from = inside[std::min(t, inside.size() - 1)];
    if (glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - from) < 0.0f)
      std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
}

std::shared_ptr<Mesh> PieceBuilder::finish() {
  // Pole and tip fans can leave slivers of no area: they add nothing.
  Mesh& m = *mesh_;
  std::vector<std::uint32_t> kept;
  kept.reserve(m.indices.size());
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
    // The cross product's length is twice the triangle's area. Vertices stay even when their
    // triangles go, so the kept indices need no renumbering.
    if (glm::length(glm::cross(b - a, c - a)) > 1e-12f)
      kept.insert(kept.end(), m.indices.begin() + static_cast<std::ptrdiff_t>(i),
                  m.indices.begin() + static_cast<std::ptrdiff_t>(i + 3));
  }
  m.indices = std::move(kept);
  m.recalculateNormals();
  return mesh_;
}

std::shared_ptr<Mesh> roundedBox(std::string name, Vec3 size, float radius, int segments) {
  auto m = std::make_shared<Mesh>(std::move(name));
  const Vec3 half = size * 0.5f;
  // A larger radius is cut to the smallest half side: a 2 by 1 by 1 box with radius 0.8 gets 0.5
  // and becomes a capsule. Sides must not be negative, as clamp needs its bounds in order.
  const float r = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
  const Vec3 core = half - Vec3(r);
  // An even count, so that the middle of each face (its farthest point) is a vertex.
  const int n = 2 * std::max(segments, 1);
  const Vec3 axes[3] = {kRight, kUp, kForward};
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      const Vec3 normal = axes[axis] * sign;
      const Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
      const auto base = static_cast<std::uint32_t>(m->vertices.size());
      for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
          const float a = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
          const float b = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(n);
          // A point of the box's surface, pulled onto the rounded shell around its core.
          const Vec3 onBox = (normal + u * a + v * b) * half;
          // With half sides of 1 and a radius of 0.25 the core reaches 0.75. The box corner (1, 1,
          // 1) is drawn in to about 0.89 on each axis, while the middle of a face stays at 1.
          const Vec3 inner = glm::clamp(onBox, -core, core);
          const Vec3 out = onBox - inner;
          const float len = glm::length(out);
          const Vec3 dir = len > 1e-9f ? out / len : normal;
          m->vertices.push_back(inner + dir * r);
          // Neighbouring faces have separate vertices, but along a shared edge they get the same
          // position and direction, so the shading runs on across it. At radius 0 each face keeps
          // its flat normal and the edge is hard.
          m->normals.push_back(r > 0.0f ? dir : normal);
          m->uv.emplace_back((a + 1.0f) * 0.5f, (b + 1.0f) * 0.5f);
        }
      }
      const auto stride = static_cast<std::uint32_t>(n + 1);
      for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(n); ++j) {
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n); ++i) {
          const std::uint32_t p = base + j * stride + i;
          m->indices.insert(m->indices.end(), {p, p + 1, p + stride + 1, p, p + stride + 1, p + stride});
        }
      }
    }
  }
  // Face each triangle the way its vertices' normals point.
  for (std::size_t i = 0; i + 2 < m->indices.size(); i += 3) {
    const Vec3 a = m->vertices[m->indices[i]], b = m->vertices[m->indices[i + 1]], c = m->vertices[m->indices[i + 2]];
    const Vec3 wanted = m->normals[m->indices[i]] + m->normals[m->indices[i + 1]] + m->normals[m->indices[i + 2]];
    // The two faces of an axis use the same index pattern with opposite normals, so one of them is
    // wound inward until it is swapped here.
    if (glm::dot(glm::cross(b - a, c - a), wanted) < 0.0f) std::swap(m->indices[i + 1], m->indices[i + 2]);
  }
  m->markChanged();
  return m;
}

}  // namespace fernway::generators
