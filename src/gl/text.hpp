#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "gl/font.hpp"
#include "gl/frame.hpp"
#include "platform/ui/canvas.hpp"

namespace fernway::gl {

// Text labels on the scene's canvases, in the world, each laid out again only when its text,
// size or alignment changes; and the font atlas for any other text drawn with the material
// shader.
class TextPass {
 public:
  // Counts each label laid out and uploaded into `uploads`.
  explicit TextPass(int& uploads) : uploads_(uploads) {}
  TextPass(const TextPass&) = delete;
  TextPass& operator=(const TextPass&) = delete;
  ~TextPass();

  // Bakes the first of `fonts` that can be used; why each one before it could not, and that text
  // is not drawn when none can, go to `notes`.
  void build(const std::vector<std::string>& fonts, std::vector<std::string>& notes);
  // Needs the context's camera.
  void draw(PassContext& context);
  void purgeExpired();

  const Font& font() const { return font_; }
  // Binds the atlas to texture unit 0, for the material shader's glyph mode.
  void bindAtlas() const;

 private:
  struct GpuText {
    Ref<Text> source;
    std::string text;
    int fontSize = 0;
    Vec2 size{0.0f};
    TextAnchor alignment = TextAnchor::MiddleCenter;
    unsigned vao = 0, vbo = 0;
    std::size_t capacity = 0;
    int vertexCount = 0;
  };

  int& uploads_;
  Font font_;
  unsigned atlas_ = 0;
  std::unordered_map<const Text*, GpuText> texts_;
  std::vector<Vertex> glyphs_;  // a label's quads on their way up
};

}  // namespace fernway::gl
