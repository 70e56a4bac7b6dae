#include "content/generators/sky_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/generators/piece_builder.hpp"
#include "content/procedural.hpp"

namespace fernway::generators {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float smoothstep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

std::shared_ptr<Mesh> moon(std::string name, float radius, float phase, int segments, std::uint32_t seed) {
  // The sun's side: behind the viewer at full moon, behind the moon at new moon. The viewer
  // looks along -z, so its right is -x: a waxing moon is lit from there.
  const float angle = 2.0f * kPi * (std::clamp(phase, 0.0f, 1.0f) - 0.5f);
  const Vec3 sun(std::sin(angle), 0.0f, std::cos(angle));
  PieceBuilder b(std::move(name));
  b.ellipsoid(Vec3(0.0f), Vec3(radius), Quat(1, 0, 0, 0), segments, [=](const Vec3& u, const Vec3&) {
    // Dark seas where a broad noise is high, small bright craters where a fine one peaks.
    const float sea = smoothstep(0.45f, 0.7f, sphereNoise(u, 1.8f, seed));
    const float crater = smoothstep(0.72f, 0.8f, sphereNoise(u, 7.0f, seed + 3u));
    const float albedo = 0.95f - 0.32f * sea + 0.08f * crater;
    const float lit = smoothstep(-0.08f, 0.22f, glm::dot(u, sun));
    const float earthshine = 0.09f;
    const float k = albedo * (earthshine + (1.0f - earthshine) * lit);
    return Color(k * 0.97f, k * 0.98f, k, 1.0f);
  });
  return b.finish();
}

std::shared_ptr<Mesh> glow(std::string name, float radius, const Color& color, int segments) {
  auto m = std::make_shared<Mesh>(std::move(name));
  const int columns = std::max(segments, 6);
  constexpr int kRings = 6;
  m->vertices.emplace_back(0.0f);
  m->normals.push_back(kForward);
  m->uv.emplace_back(0.5f, 0.5f);
  m->colors.push_back(color);
  for (int r = 1; r <= kRings; ++r) {
    const float t = static_cast<float>(r) / kRings;
    // Most of the light close in, a long faint tail outward.
    const float alpha = color.a * std::pow(1.0f - t, 1.8f);
    for (int s = 0; s < columns; ++s) {
      const float theta = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(columns);
      m->vertices.emplace_back(std::cos(theta) * radius * t, std::sin(theta) * radius * t, 0.0f);
      m->normals.push_back(kForward);
      m->uv.emplace_back(0.5f + 0.5f * t * std::cos(theta), 0.5f + 0.5f * t * std::sin(theta));
      m->colors.push_back(color.withAlpha(alpha));
    }
  }
  const auto n = static_cast<std::uint32_t>(columns);
  const auto at = [n](int r, std::uint32_t s) {
    return r == 0 ? 0u : 1u + static_cast<std::uint32_t>(r - 1) * n + s % n;
  };
  for (std::uint32_t s = 0; s < n; ++s) {
    m->indices.insert(m->indices.end(), {0u, at(1, s + 1), at(1, s)});
    for (int r = 1; r < kRings; ++r)
      m->indices.insert(m->indices.end(),
                        {at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r + 1, s)});
  }
  // Facing +z: normal = (b - a) × (c - a).
  for (std::size_t i = 0; i + 2 < m->indices.size(); i += 3) {
    const Vec3 a = m->vertices[m->indices[i]], b = m->vertices[m->indices[i + 1]], c = m->vertices[m->indices[i + 2]];
    if (glm::cross(b - a, c - a).z < 0.0f) std::swap(m->indices[i + 1], m->indices[i + 2]);
  }
  m->markChanged();
  return m;
}

std::shared_ptr<Mesh> cloud(std::string name, float size, int puffs, int segments, std::uint32_t seed) {
  PieceBuilder b(std::move(name));
  const int count = std::max(puffs, 1);
  const float base = -size / 6.0f;  // the flat underside, below the middle
  struct Puff {
    Vec3 centre;
    float radius;
  };
  std::vector<Puff> heap;
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<float>(i);
    const float r1 = procedural::fractalNoise(k * 1.37f, 0.5f, seed),
                r2 = procedural::fractalNoise(k * 2.11f, 3.5f, seed);
    const float r3 = procedural::fractalNoise(k * 0.73f, 7.5f, seed);
    // Spread along the cloud's length; bigger and higher towards the middle, like a heap.
    const float x =
        (count == 1 ? 0.0f : (k / static_cast<float>(count - 1)) - 0.5f) * size * 0.75f + (r1 - 0.5f) * size * 0.1f;
    const float middle = 1.0f - std::abs(x) / (size * 0.5f);
    const float radius = size * (0.12f + 0.14f * middle) * (0.8f + 0.4f * r2);
    const float z = (r3 - 0.5f) * size * 0.25f;
    heap.push_back({Vec3(x, base + radius * (0.55f + 0.5f * middle * r2), z), radius});
  }
  // Three shells: a dense core, then two fainter and larger, so the edges fade out.
  constexpr float kShellScale[3] = {0.82f, 0.92f, 1.0f};
  constexpr float kShellAlpha[3] = {1.0f, 0.5f, 0.22f};
  for (int shell = 0; shell < 3; ++shell) {
    for (std::size_t i = 0; i < heap.size(); ++i) {
      const Puff p = heap[i];
      const auto puffSeed = seed + static_cast<std::uint32_t>(i) * 7u;
      b.blob(
          segments,
          [=](const Vec3& u) {
            Vec3 at = p.centre + u * p.radius * kShellScale[shell] * (0.9f + 0.2f * sphereNoise(u, 3.0f, puffSeed));
            at.y = std::max(at.y, base);
            return at;
          },
          [=](const Vec3&, const Vec3& at) {
            // Sunlit tops, a cool shaded underside.
            const float height = std::clamp((at.y - base) / (size * 0.4f), 0.0f, 1.0f);
            const float k = 0.72f + 0.28f * height;
            return Color(k * 0.94f, k * 0.96f, std::min(k * 1.02f, 1.0f), kShellAlpha[shell]);
          });
    }
  }
  return b.finish();
}

}  // namespace fernway::generators
