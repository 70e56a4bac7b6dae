#pragma once

#include <vector>

#include "gl/font.hpp"
#include "gl/frame.hpp"

namespace fernway::gl {

// The controls of the scene's canvases in the world (panels, buttons with their hover and
// pressed faces, toggles with their checks, sliders with their fill and knob, lists), and each
// shown UI pointer's ray with a marker where it meets a control. Drawn before the texts that
// sit on them.
class UiPass {
 public:
  UiPass() { quads_.reserve(256); }
  // Needs the context's camera.
  void draw(PassContext& context);

 private:
  std::vector<Vertex> quads_;
};

}  // namespace fernway::gl
