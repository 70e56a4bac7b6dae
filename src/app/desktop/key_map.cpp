/*
 * Draws the help text over a translucent panel, in pixels counted from the bottom left corner. The
 * text is measured line by line to size the panel, which is drawn first so that the glyphs land on
 * top of it.
 */
#include "app/desktop/key_map.hpp"

#include <algorithm>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "gl/buffers.hpp"
#include "gl/material_shader.hpp"
#include "gl/text.hpp"

namespace fernway::desktop {

void KeyMapPanel::draw(gl::PassContext& context) {
  if (text_.empty()) return;
  const float w = static_cast<float>(context.width), h = static_cast<float>(context.height);
  constexpr float kMargin = 16.0f, kFont = 17.0f;
  const gl::Font& font = context.text.font();
  gl::MaterialShader& shader = context.shader;
  shader.beginFlat(glm::ortho(0.0f, w, 0.0f, h, -1.0f, 1.0f));
  // A dark panel behind the text, as large as the text's lines.
  float textWidth = 0.0f;
  int lines = 0;
  // The last line has no newline, so its end is clamped to the text's size and start then passes
  // it, ending the loop. "A\nB" counts 2 lines; a trailing newline adds an empty one.
  for (std::size_t start = 0; start <= text_.size(); ++lines) {
    const std::size_t end = std::min(text_.find('\n', start), text_.size());
    textWidth = std::max(textWidth, font.width(std::string_view(text_).substr(start, end - start), kFont));
    start = end + 1;
  }
  const float x0 = kMargin * 0.5f, x1 = std::min(w - kMargin * 0.5f, kMargin * 1.5f + textWidth);
  const float y1 = h - kMargin * 0.5f;
  // Ten lines give 16 + 17 * 1.15 * 10 = 211.5 pixels; in a low window the panel stops at the
  // bottom margin instead.
  const float y0 = std::max(kMargin * 0.5f, y1 - kMargin - kFont * 1.15f * static_cast<float>(lines));
  shader.setColor({0.02f, 0.03f, 0.04f, 0.78f});
  const gl::Vertex panel[6] = {{{x0, y0, 0}}, {{x1, y0, 0}}, {{x1, y1, 0}},
                               {{x0, y0, 0}}, {{x1, y1, 0}}, {{x0, y1, 0}}};
  context.stream.draw(gl::StreamBuffer::Primitive::Triangles, panel, 6);

  glyphs_.clear();
  font.layout(text_, kFont, {w - 2 * kMargin, h - 2 * kMargin}, TextAnchor::UpperLeft, glyphs_);
  // Moves the glyphs from coordinates around the centre of the image to the projection's corner
  // origin.
  for (gl::Vertex& v : glyphs_) v.position += Vec3(w * 0.5f, h * 0.5f, 0.0f);
  shader.setTextureMode(gl::MaterialShader::kGlyphs);
  shader.setColor({0.95f, 0.95f, 0.9f, 1.0f});
  context.text.bindAtlas();
  context.stream.draw(gl::StreamBuffer::Primitive::Triangles, glyphs_.data(), glyphs_.size());
}

}  // namespace fernway::desktop
