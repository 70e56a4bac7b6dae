#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/asset.hpp"
#include "platform/math/math.hpp"

namespace fernway {

// Triangles with per-vertex normals, texture coordinates and (optional) colours and tangents.
class Mesh : public Asset {
 public:
  using Asset::Asset;

  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  std::vector<Color> colors;  // empty: white
  // Along the texture's u direction, w the handedness of v (+1 or -1), for normal maps; empty:
  // the surface finds them from its texture coordinates.
  std::vector<Vec4> tangents;
  std::vector<std::uint32_t> indices;  // three per triangle

  // Area-weighted smooth normals from the triangles.
  void recalculateNormals();
  // Call after changing the arrays so a renderer re-uploads them.
  void markChanged() { ++version_, ++topologyVersion_; }
  // Call after changing only the vertex arrays (same count, same triangles): a renderer then
  // rewrites its vertex buffer in place and keeps the index buffer.
  void markVerticesChanged() { ++version_; }
  std::uint64_t version() const { return version_; }
  std::uint64_t topologyVersion() const { return topologyVersion_; }
  std::size_t triangleCount() const { return indices.size() / 3; }
  Vec3 boundsMin() const;
  Vec3 boundsMax() const;

 private:
  std::uint64_t version_ = 0;
  std::uint64_t topologyVersion_ = 0;
};

}  // namespace fernway
