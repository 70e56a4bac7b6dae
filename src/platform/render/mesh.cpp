/*
 * Derives a mesh's normals and its axis-aligned bounds from the vertex and index arrays, reading
 * them afresh on each call.
 */
#include "platform/render/mesh.hpp"

#include <algorithm>

namespace fernway {

void Mesh::recalculateNormals() {
  normals.assign(vertices.size(), Vec3(0.0f));
  // One or two indices left over at the end form no triangle and are ignored.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
    // Clockwise triangles seen from the front, as our left-handed axes make them.
    const Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    // The cross product is twice the triangle's area long, so adding it unnormalised lets larger
    // triangles weigh more.
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vec3& n : normals) {
    const float length = glm::length(n);
    // Vertices in no triangle, or only in degenerate ones, have no direction to normalise and get
    // kUp.
    n = length > 1e-12f ? n / length : kUp;
  }
  markChanged();
}

Vec3 Mesh::boundsMin() const {
  if (vertices.empty()) return Vec3(0.0f);
  Vec3 m = vertices.front();
  for (const Vec3& v : vertices) m = glm::min(m, v);
  return m;
}

Vec3 Mesh::boundsMax() const {
  if (vertices.empty()) return Vec3(0.0f);
  Vec3 m = vertices.front();
  for (const Vec3& v : vertices) m = glm::max(m, v);
  return m;
}

}  // namespace fernway
