/*
 * Lays the text out afresh on each draw, measures the resulting glyph triangles, then draws a dark
 * rectangle sized to them and the glyphs on top. Coordinates are in pixels from the bottom left
 * corner, as the flat projection spans the image's width and height.
 */
#include "app/desktop/key_map.hpp"

#include <algorithm>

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
  glyphs_.clear();
  font.layout(text_, kFont, {w - 2 * kMargin, h - 2 * kMargin}, TextAnchor::UpperLeft, glyphs_);
  if (glyphs_.empty()) return;
  // A dark panel behind the text as laid out, so that it grows with the lines a narrow window
  // wraps (and with the bottoms of their letters).
  Vec2 low(w, h), high(0.0f);
  for (gl::Vertex& v : glyphs_) {
    // The projection has its origin in a corner, so half the image's size is added to bring the
    // laid-out glyphs into place.
    v.position += Vec3(w * 0.5f, h * 0.5f, 0.0f);
    low = glm::min(low, Vec2(v.position));
    high = glm::max(high, Vec2(v.position));
  }
  // In an image 800 wide the panel starts at x = 8 and ends 8 past the widest line, but at 792 at
  // the latest.
  const float x0 = kMargin * 0.5f, x1 = std::min(w - kMargin * 0.5f, high.x + kMargin * 0.5f);
  const float y1 = h - kMargin * 0.5f, y0 = std::max(0.0f, low.y - kMargin * 0.5f);
  shader.setColor({0.02f, 0.03f, 0.04f, 0.78f});
  const gl::Vertex panel[6] = {{{x0, y0, 0}}, {{x1, y0, 0}}, {{x1, y1, 0}},
                               {{x0, y0, 0}}, {{x1, y1, 0}}, {{x0, y1, 0}}};
  context.stream.draw(gl::StreamBuffer::Primitive::Triangles, panel, 6);

  shader.setTextureMode(gl::MaterialShader::kGlyphs);
  shader.setColor({0.95f, 0.95f, 0.9f, 1.0f});
  context.text.bindAtlas();
  context.stream.draw(gl::StreamBuffer::Primitive::Triangles, glyphs_.data(), glyphs_.size());
}

}  // namespace fernway::desktop
