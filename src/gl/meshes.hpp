#pragma once

#include <vector>

#include "gl/frame.hpp"
#include "gl/gpu_cache.hpp"
#include "platform/render/material.hpp"

namespace fernway::gl {

// The scene's mesh renderers: culled by layer and distance, opaque ones drawn as they come,
// transparent ones back to front.
class MeshPass {
 public:
  MeshPass() {
    opaque_.reserve(1024);
    transparent_.reserve(256);
  }
  // Finds what the context's camera sees; counts the culled and the drawn into `stats`.
  void collect(PassContext& context, RenderStats& stats);
  void drawOpaque(PassContext& context);
  void drawTransparent(PassContext& context);

 private:
  struct DrawItem {
    const GpuMesh* mesh = nullptr;
    const Material* material = nullptr;
    Mat4 model{1.0f};
    float distance = 0.0f;
    bool receiveShadows = false;
  };

  std::vector<DrawItem> opaque_, transparent_;
};

}  // namespace fernway::gl
