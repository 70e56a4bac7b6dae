#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gl/font.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"

namespace fernway::gl {

// A mesh as the GPU holds it: drawn with the indices bound to `vao`.
struct GpuMesh {
  std::weak_ptr<const Mesh> source;
  std::uint64_t version = 0;
  std::uint64_t topologyVersion = 0;
  std::size_t vertexCount = 0;
  unsigned vao = 0, vbo = 0, ibo = 0;
  std::size_t vertexCapacity = 0, indexCapacity = 0;
  int indexCount = 0;
  Vec3 boundsCentre{0.0f};  // a sphere around the vertices, in the mesh's own space
  float boundsRadius = 0.0f;
};

// GPU copies of meshes and textures, made once per asset and remade when a mesh's version
// changes or another asset takes the same address. When only the vertices changed (same count,
// same triangles) the vertex buffer is rewritten in place and the index buffer kept. Copies whose asset died are
// dropped by `purgeExpired`.
class GpuCache {
 public:
  // Counts each buffer or texture (re)made into `uploads`.
  explicit GpuCache(int& uploads) : uploads_(uploads) {}
  GpuCache(const GpuCache&) = delete;
  GpuCache& operator=(const GpuCache&) = delete;
  ~GpuCache();

  // Null for a missing or empty mesh.
  const GpuMesh* mesh(const std::shared_ptr<Mesh>& mesh);
  // 0 for a missing texture or one whose pixels do not fill its size.
  unsigned texture(const std::shared_ptr<Texture>& texture);
  void purgeExpired();

 private:
  struct GpuTexture {
    std::weak_ptr<const Texture> source;
    unsigned id = 0;
  };

  int& uploads_;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  std::vector<Vertex> vertices_;  // a mesh's vertices on their way up

  void packVertices(const Mesh& mesh);
};

}  // namespace fernway::gl
