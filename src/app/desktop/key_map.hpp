#pragma once

#include <string>
#include <vector>

#include "gl/font.hpp"
#include "gl/frame.hpp"

namespace fernway::desktop {

// The desktop's key map: lines of text on a dark panel in the top left of the image. Runs in
// the renderer's Screen stage.
class KeyMapPanel : public gl::RenderPass {
 public:
  KeyMapPanel() { glyphs_.reserve(4096); }
  // Empty: nothing is drawn.
  void setText(std::string text) { text_ = std::move(text); }
  const std::string& text() const { return text_; }
  void draw(gl::PassContext& context) override;

 private:
  std::string text_;
  std::vector<gl::Vertex> glyphs_;
};

}  // namespace fernway::desktop
