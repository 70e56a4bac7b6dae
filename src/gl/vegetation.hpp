#pragma once

#include <cstdint>
#include <vector>

#include "gl/frame.hpp"
#include "gl/instancing.hpp"
#include "platform/core/ref.hpp"
#include "platform/vegetation/vegetation.hpp"

namespace fernway::gl {

// The scene's Vegetation, instanced: each one's plants go up to a buffer of their own once (again
// when it scatters anew), sorted into square cells of ground; each frame the cells within the
// draw distance and the view are drawn, neighbours in one draw call.
class VegetationPass {
 public:
  VegetationPass() = default;
  VegetationPass(const VegetationPass&) = delete;
  VegetationPass& operator=(const VegetationPass&) = delete;
  ~VegetationPass();

  // With the material shader's frame uniforms set, depth test and writes on.
  void draw(PassContext& context, RenderStats& stats);
  // Drops the buffers of Vegetation that died.
  void purgeExpired();
  bool enabled = true;

  static constexpr float kCellSize = 8.0f;  // metres

 private:
  struct Cell {
    Vec3 centre{0.0f};
    float radius = 0.0f;
    int first = 0, count = 0;
  };
  struct Field {
    Ref<Vegetation> owner;
    std::uint64_t version = 0;
    const GpuMesh* mesh = nullptr;  // what the cells were sized for
    unsigned buffer = 0;
    std::size_t capacity = 0;
    std::vector<Cell> cells;
  };

  Field& fieldOf(Vegetation& vegetation);
  void upload(Field& field, const Vegetation& vegetation, const Mesh& mesh);

  std::vector<Field> fields_;
  std::vector<InstanceData> staging_;
  std::vector<std::uint32_t> order_;
  InstancedDraw vao_;
};

}  // namespace fernway::gl
