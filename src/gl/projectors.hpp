#pragma once

#include <vector>

#include "gl/frame.hpp"
#include "gl/programs.hpp"
#include "platform/core/result.hpp"
#include "platform/math/math.hpp"

namespace fernway {
class Projector;
}

namespace fernway::gl {

// Projectors: each one's texture laid onto the meshes inside its box, added over what is drawn
// (after the opaque meshes, before anything transparent), faded out towards the box's far end.
class ProjectorPass {
 public:
  ProjectorPass() = default;
  ProjectorPass(const ProjectorPass&) = delete;
  ProjectorPass& operator=(const ProjectorPass&) = delete;
  ~ProjectorPass();

  Result<void> build();
  // Counts each mesh drawn under a projector into `drawn`.
  void draw(PassContext& context, int& drawn);

 private:
  void drawProjector(const Projector& projector, PassContext& context, int& drawn);

  Program program_;
  int uModel_ = -1, uViewProjection_ = -1, uProjector_ = -1, uTexture_ = -1, uColor_ = -1, uScaleOffset_ = -1,
      uDirection_ = -1;
};

}  // namespace fernway::gl
