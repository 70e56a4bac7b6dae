#pragma once

#include "gl/frame.hpp"

namespace fernway::gl {

// The engine's immediate-mode overlay (fades, covers): its quads over the graded image, in
// world space with the camera until an ortho is loaded.
class OverlayPass {
 public:
  void draw(PassContext& context);
};

}  // namespace fernway::gl
