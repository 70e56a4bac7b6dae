#pragma once

#include <vector>

#include "gl/font.hpp"
#include "gl/frame.hpp"

namespace fernway::gl {

// The scene's line renderers, each as a strip of its width turned to face the camera.
class LinePass {
 public:
  LinePass() { strip_.reserve(4096); }
  // Needs the context's camera.
  void draw(PassContext& context);

 private:
  std::vector<Vertex> strip_;
};

}  // namespace fernway::gl
