/*
 * Reshapes and colours a height field in place, vertex by vertex: cutChannels moves the ground
 * along watercourses, and paintGround replaces the vertex colours according to height, slope and
 * nearness to paths. Both measure nearness with distanceToPath, on x and z alone. Cutting comes
 * before painting, because the paint reads the heights and normals that cutting changes.
 */
#include "content/generators/ground.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "content/generators/mesh_builder.hpp"

namespace fernway::generators {

namespace {

// 1 inside [lo, hi], falling to 0 over `soft` across its edges; an edge at the end of the
// domain [first, last] stays open, so a layer "up to the top" covers the top itself.
float window(float x, Vec2 range, float soft, float first, float last) {
  // The fade straddles the edge: with a lower edge of 0.3 and `soft` 0.1, x = 0.25 gives 0, 0.3
  // gives 0.5 and 0.35 gives 1. The floor keeps a blend of 0 from dividing by zero.
  const float s = std::max(soft, 1e-4f);
  const float rise = range.x <= first ? 1.0f : std::clamp((x - range.x) / s + 0.5f, 0.0f, 1.0f);
  const float fall = range.y >= last ? 1.0f : std::clamp((range.y - x) / s + 0.5f, 0.0f, 1.0f);
  return rise * fall;
}

// A path without points returns the largest float, which leaves height and colour as they were in
// both callers; a single point counts as a spot.
float distanceToPath(const Vec2& p, const std::vector<Vec2>& points) {
  float best = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Vec2 a = points[i], ab = points[i + 1] - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    best = std::min(best, glm::length(p - (a + ab * t)));
  }
  if (points.size() == 1) best = glm::length(p - points[0]);
  return best;
}

Color mixed(const Color& a, const Color& b, float t) {
  return {glm::mix(a.r, b.r, t), glm::mix(a.g, b.g, t), glm::mix(a.b, b.b, t), 1.0f};
}

}  // namespace

void cutChannels(Mesh& field, const std::vector<GroundChannel>& channels) {
  if (channels.empty()) return;
  for (Vec3& v : field.vertices) {
    for (const GroundChannel& c : channels) {
      const float half = c.width * 0.5f;
      const float d = distanceToPath(Vec2(v.x, v.z), c.points);
      // With a width of 6 the bed is flat out to 3 m, halfway back at 4.5 m and untouched from 6 m
      // on. A later channel starts from the height an earlier one left.
      const float t = std::clamp((d - half) / std::max(half, 1e-3f), 0.0f, 1.0f);
      const float ease = t * t * (3.0f - 2.0f * t);
      v.y = glm::mix(c.level, v.y, ease);
    }
  }
  field.recalculateNormals();
  field.markChanged();
}

void paintGround(Mesh& field, const std::vector<GroundLayer>& layers, const std::vector<GroundPath>& paths,
                 std::uint32_t seed) {
  if (layers.empty() && paths.empty()) return;
  if (field.normals.size() != field.vertices.size()) field.recalculateNormals();
  float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
  for (const Vec3& v : field.vertices) low = std::min(low, v.y), high = std::max(high, v.y);
  const float range = std::max(high - low, 1e-4f);
  field.colors.assign(field.vertices.size(), layers.empty() ? Color::white() : layers.front().color);
  for (std::size_t i = 0; i < field.vertices.size(); ++i) {
    const Vec3& v = field.vertices[i];
    // Ragged edges between layers, and a little mottling within each.
    const float jitter = noise3(Vec3(v.x, 0.0f, v.z) * 0.15f, seed, 3) - 0.5f;
    // Jitter stays within 0.5 either way, so it shifts a height by up to 0.125 of the range and a
    // slope by up to 6 degrees.
    const float height = std::clamp((v.y - low) / range + jitter * 0.25f, 0.0f, 1.0f);
    const float slope = std::clamp(
        glm::degrees(std::acos(std::clamp(glm::normalize(field.normals[i]).y, -1.0f, 1.0f))) + jitter * 12.0f, 0.0f,
        90.0f);
    Color c = field.colors[i];
    for (std::size_t l = 1; l < layers.size(); ++l) {
      const GroundLayer& layer = layers[l];
      const float w = window(height, layer.height, layer.blend, 0.0f, 1.0f) *
                      window(slope, layer.slope, layer.blend * 90.0f, 0.0f, 90.0f);
      c = mixed(c, layer.color, w);
    }
    for (const GroundPath& path : paths) {
      const float d = distanceToPath(Vec2(v.x, v.z), path.points) + jitter * path.width * 0.4f;
      const float half = path.width * 0.5f;
      // Before jitter, a path 1.2 m wide has its full colour out to 0.3 m from its line and none
      // from 0.6 m.
      c = mixed(c, path.color, std::clamp((half - d) / std::max(half * 0.5f, 0.05f), 0.0f, 1.0f));
    }
    const float mottle = 0.92f + 0.16f * noise3(Vec3(v.x, 0.0f, v.z) * 0.6f, seed + 17u, 2);
    field.colors[i] = Color(c.r * mottle, c.g * mottle, c.b * mottle, 1.0f);
  }
  field.markChanged();
}

}  // namespace fernway::generators
