#pragma once

#include <cstddef>
#include <vector>

#include "gl/frame.hpp"
#include "gl/gpu_cache.hpp"
#include "platform/render/material.hpp"

namespace fernway::gl {

// What each instance of an instanced draw carries: the attributes at locations 4 to 11 of the
// surface shader's instanced builds.
struct InstanceData {
  Mat4 model{1.0f};
  glm::mat3 normalMatrix{1.0f};
  Color tint = Color::white();
};
InstanceData instanceOf(const Mat4& model, const Color& tint = Color::white());

// One vertex array for instanced draws: a mesh's vertices with the instances of a buffer.
class InstancedDraw {
 public:
  InstancedDraw() = default;
  InstancedDraw(const InstancedDraw&) = delete;
  InstancedDraw& operator=(const InstancedDraw&) = delete;
  ~InstancedDraw();

  // Draws `count` instances of `mesh`, the instances read from `buffer` from instance `first` on,
  // with the program and material in use.
  void draw(const GpuMesh& mesh, unsigned buffer, std::size_t first, int count);

 private:
  unsigned vao_ = 0;
};

// A mesh drawn once with a material.
struct MeshDraw {
  const GpuMesh* mesh = nullptr;
  const Material* material = nullptr;
  Mat4 model{1.0f};
  float distance = 0.0f;
  bool receiveShadows = false;
};

// Opaque meshes drawn near to far, where those that share a mesh, a material and whether they
// receive shadows go in one
// instanced draw (at the place of the nearest of them, its instances near to far). Uploads the
// frame's instances to one buffer that only grows.
class MeshBatches {
 public:
  MeshBatches() = default;
  MeshBatches(const MeshBatches&) = delete;
  MeshBatches& operator=(const MeshBatches&) = delete;
  ~MeshBatches();

  // `draws` sorted near to far. Returns the number of draw calls made.
  int draw(PassContext& context, const std::vector<MeshDraw>& draws);
  // Whether meshes are batched at all (off: one draw call each, as before batching).
  bool enabled = true;

 private:
  struct Unit {
    float distance;
    int start;  // into order_
    int count;
  };
  std::vector<int> order_;
  std::vector<Unit> units_;
  std::vector<InstanceData> instances_;
  unsigned buffer_ = 0;
  std::size_t capacity_ = 0;
  InstancedDraw vao_;
};

}  // namespace fernway::gl
