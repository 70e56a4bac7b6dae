/*
 * Turns a TrueType file into a glyph atlas with a table of metrics, then turns UTF-8 text into
 * textured triangles. Baking checks the file's structure first and stores its results only after
 * the last step that can fail. Layout and measuring decode text through the same function and read
 * the same glyph table. Its values are in pixels of the baked size, so both scale them by font
 * size over bake height.
 */
#include "gl/font.hpp"

#include <stb_truetype.h>

#include <fmt/format.h>

#include "gl/font_check.hpp"
#include "platform/core/files.hpp"

namespace fernway::gl {

// The lead byte tells how many continuation bytes follow, each adding six bits: C3 A9 gives 3 from
// the lead, then 3 << 6 | 0x29 = U+00E9. `i` must be inside `text` on entry; it moves by at least
// one byte, so a caller's loop ends even on broken input.
std::uint32_t nextCodepoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i++);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  std::uint32_t cp = lead & (0x3Fu >> extra);
  for (; extra > 0; --extra) {
    // The byte that breaks a sequence is left unread, so the next call starts on it.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3Fu);
  }
  return cp;
}

Result<void> Font::load(const std::string& path) {
  constexpr std::size_t kMaxFontBytes = std::size_t{32} << 20;
  auto read = readRegularFile(path, kMaxFontBytes);
  if (!read) return Failure{fmt::format("the font {} cannot be used: {}", path, read.error())};
  const std::string& bytes = read.value();
  return bake(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), path);
}

Result<void> Font::bake(std::span<const std::uint8_t> file, const std::string& path) {
  // Must come before the stb_truetype calls, which follow the file's offsets unchecked.
  if (auto checked = checkTrueType(file, kFirst, kCount); !checked)
    return Failure{fmt::format("the font {} cannot be used: {}", path, checked.error())};
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, file.data(), 0)) return Failure{fmt::format("the font {} cannot be used", path)};
  std::vector<std::uint8_t> atlas(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight);
  std::array<stbtt_bakedchar, kCount> baked{};
  if (stbtt_BakeFontBitmap(file.data(), 0, kBakeHeight, atlas.data(), kAtlasWidth, kAtlasHeight, kFirst, kCount,
                           baked.data()) <= 0) {
    return Failure{fmt::format("the font {} cannot be used: its characters do not fit the atlas", path)};
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  ascent_ = static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, kBakeHeight);
  for (int i = 0; i < kCount; ++i) {
    const stbtt_bakedchar& b = baked[static_cast<std::size_t>(i)];
    glyphs_[static_cast<std::size_t>(i)] = {static_cast<float>(b.x0),
                                            static_cast<float>(b.y0),
                                            static_cast<float>(b.x1),
                                            static_cast<float>(b.y1),
                                            b.xoff,
                                            b.yoff,
                                            b.xadvance};
  }
  // Set last because loaded() goes by the atlas; a failed bake leaves an earlier font as it was.
  atlas_ = std::move(atlas);
  return {};
}

const Font::Glyph& Font::glyph(std::uint32_t codepoint) const {
  // U+FFFD from a broken sequence is above the range too, so it shows as '?'.
  if (codepoint < kFirst || codepoint >= kFirst + kCount) codepoint = '?';
  return glyphs_[codepoint - kFirst];
}

float Font::width(std::string_view text, float fontSize) const {
  float w = 0.0f;
  for (std::size_t i = 0; i < text.size();) w += glyph(nextCodepoint(text, i)).advance;
  return w * fontSize / kBakeHeight;
}

void Font::layout(std::string_view text, float fontSize, const Vec2& size, TextAnchor anchor,
                  std::vector<Vertex>& out) const {
  if (!loaded() || fontSize <= 0.0f) return;
  const float scale = fontSize / kBakeHeight;
  const float lineHeight = fontSize * 1.15f;

  // Greedy wrap into [begin, end) line ranges at spaces and explicit newlines.
  struct Line {
    std::size_t begin, end;
  };
  std::array<Line, 64> lines{};
  std::size_t lineCount = 0;
  std::size_t lineStart = 0, lastBreak = std::string_view::npos;
  float lineWidth = 0.0f;
  for (std::size_t i = 0; i <= text.size() && lineCount < lines.size();) {
    // The end of the text closes a line as a newline does, and ++i then steps past the size and
    // ends the loop. Empty text gives one empty line.
    if (i == text.size() || text[i] == '\n') {
      lines[lineCount++] = {lineStart, i};
      lineStart = ++i, lastBreak = std::string_view::npos, lineWidth = 0.0f;
      continue;
    }
    std::size_t next = i;
    const float advance = glyph(nextCodepoint(text, next)).advance * scale;
    if (text[i] == ' ') lastBreak = i;
    // Wraps at the last space, which is dropped, and goes back to the character after it to
    // measure the carried word again. A word wider than the rect with no space before it on its
    // line runs over the edge unbroken.
    if (lineWidth + advance > size.x && lastBreak != std::string_view::npos && lastBreak > lineStart) {
      lines[lineCount++] = {lineStart, lastBreak};
      lineStart = i = lastBreak + 1, lastBreak = std::string_view::npos, lineWidth = 0.0f;
      continue;
    }
    lineWidth += advance;
    i = next;
  }

  const bool left =
      anchor == TextAnchor::UpperLeft || anchor == TextAnchor::MiddleLeft || anchor == TextAnchor::LowerLeft;
  // Lines run down from `top`: with size.y 100 and a block of 60 it is 50 for upper, 30 for middle
  // and 10 for lower anchors.
  const float block = lineHeight * static_cast<float>(lineCount);
  float top = size.y * 0.5f;  // upper anchors
  if (anchor == TextAnchor::MiddleLeft || anchor == TextAnchor::MiddleCenter) top = block * 0.5f;
  if (anchor == TextAnchor::LowerLeft || anchor == TextAnchor::LowerCenter) top = -size.y * 0.5f + block;

  for (std::size_t l = 0; l < lineCount; ++l) {
    const std::string_view line = text.substr(lines[l].begin, lines[l].end - lines[l].begin);
    float x = left ? -size.x * 0.5f : -width(line, fontSize) * 0.5f;
    // Baseline: glyph offsets are in the baked size, y down from it.
    const float baseline = top - static_cast<float>(l) * lineHeight - ascent_ * scale - (lineHeight - fontSize) * 0.5f;
    for (std::size_t i = 0; i < line.size();) {
      const Glyph& g = glyph(nextCodepoint(line, i));
      const float x0 = x + g.xoff * scale, x1 = x0 + (g.x1 - g.x0) * scale;
      // yoff is negative above the baseline, so subtracting it raises the top edge.
      const float y0 = baseline - g.yoff * scale, y1 = y0 - (g.y1 - g.y0) * scale;
      const float u0 = g.x0 / kAtlasWidth, u1 = g.x1 / kAtlasWidth;
      const float v0 = g.y0 / kAtlasHeight, v1 = g.y1 / kAtlasHeight;
      const Vertex a{{x0, y0, 0}, {0, 0, -1}, {u0, v0}, Color::white()};
      const Vertex b{{x1, y0, 0}, {0, 0, -1}, {u1, v0}, Color::white()};
      const Vertex c{{x1, y1, 0}, {0, 0, -1}, {u1, v1}, Color::white()};
      const Vertex d{{x0, y1, 0}, {0, 0, -1}, {u0, v1}, Color::white()};
      // A space has no width in the atlas: it adds no triangles but still advances.
      if (x1 > x0) out.insert(out.end(), {a, b, c, a, c, d});
      x += g.advance * scale;
    }
  }
}

}  // namespace fernway::gl
