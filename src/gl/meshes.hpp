#pragma once

#include <vector>

#include "gl/frame.hpp"
#include "gl/gpu_cache.hpp"
#include "gl/instancing.hpp"
#include "platform/render/material.hpp"

namespace fernway::gl {

// The scene's mesh renderers: culled by layer and distance, opaque ones near to far (those that
// share mesh and material instanced), transparent ones back to front.
class MeshPass {
 public:
  MeshPass() {
    opaque_.reserve(1024);
    transparent_.reserve(256);
  }
  // Finds what the context's camera sees; counts the culled and the drawn into `stats`.
  void collect(PassContext& context, RenderStats& stats);
  // Each returns the number of draw calls it made.
  int drawOpaque(PassContext& context);
  int drawTransparent(PassContext& context);
  // Off: every opaque mesh is a draw call of its own.
  void setInstancing(bool on) { batches_.enabled = on; }

 private:
  using DrawItem = MeshDraw;

  std::vector<DrawItem> opaque_, transparent_;
  MeshBatches batches_;
};

}  // namespace fernway::gl
