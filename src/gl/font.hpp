#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.hpp"
#include "platform/math/math.hpp"
#include "platform/ui/canvas.hpp"

namespace fernway::gl {

// The font that ships in fernway's own content folder, and its place in any content folder.
inline constexpr const char* kContentFont = "fonts/DejaVuSans.ttf";
inline constexpr const char* kShippedFont = FERNWAY_SOURCE_DIR "/content/fonts/DejaVuSans.ttf";

// One vertex as the renderer's buffers hold it.
struct Vertex {
  Vec3 position{0.0f};
  Vec3 normal{0.0f, 0.0f, -1.0f};
  Vec2 uv{0.0f};
  Color color = Color::white();
  Vec4 tangent{0.0f};  // w 0: none given
};

// A TrueType font baked once into a single-channel atlas (Latin-1), and the layout of text
// into textured quads.
class Font {
 public:
  static constexpr int kAtlasWidth = 1024;
  static constexpr int kAtlasHeight = 512;

  // Fails when the file cannot be read, is not a TrueType font whose tables lie inside it, or
  // cannot be baked.
  Result<void> load(const std::string& path);
  // The same for a font already read; `name` is how messages call it.
  Result<void> bake(std::span<const std::uint8_t> file, const std::string& name);
  bool loaded() const { return !atlas_.empty(); }
  const std::vector<std::uint8_t>& atlas() const { return atlas_; }

  // Appends two triangles per visible glyph of `text` (UTF-8), laid out in a rect of `size`
  // centred on the origin (x right, y up), lines `fontSize` high, wrapped at the rect's width.
  void layout(std::string_view text, float fontSize, const Vec2& size, TextAnchor anchor,
              std::vector<Vertex>& out) const;
  // Width of `text` at `fontSize`, on one line.
  float width(std::string_view text, float fontSize) const;

 private:
  struct Glyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // atlas texels
    float xoff = 0, yoff = 0, advance = 0;
  };
  static constexpr int kFirst = 32;
  static constexpr int kCount = 224;  // up to U+00FF
  static constexpr float kBakeHeight = 48.0f;

  const Glyph& glyph(std::uint32_t codepoint) const;

  std::vector<std::uint8_t> atlas_;
  std::array<Glyph, kCount> glyphs_{};
  float ascent_ = 0.0f;  // of the baked size
};

// The next code point of UTF-8 `text` at `i` (advancing `i`); U+FFFD for a broken sequence.
std::uint32_t nextCodepoint(std::string_view text, std::size_t& i);

}  // namespace fernway::gl
