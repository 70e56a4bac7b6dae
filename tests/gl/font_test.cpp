/*
 * Checks that the font loader accepts the shipped font and refuses broken ones with a reason. Each
 * damage case takes a fresh copy of the shipped file in memory, overwrites a few bytes or cuts it
 * short, writes it to a temporary directory and loads it from there. The helpers at the top find
 * their way through the TrueType layout, from table directory to table to glyph outline, so that a
 * case can hit one exact field. They trust the bytes they read, so a case must look up its offsets
 * before it damages what leads to them.
 */
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "gl/font.hpp"
#include "testing/case_name.hpp"

namespace fernway {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using Bytes = std::string;

// TrueType numbers are big-endian: 00 01 00 00 reads as 65536. Each char goes through uint8_t
// first, since a signed char of 0x80 or more would otherwise spread its sign over the higher
// bytes.
std::uint32_t u32(const Bytes& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
// Overwrites two bytes in place and drops anything above 16 bits; the file keeps its length, so
// other offsets stay valid.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v >> 8);
  b[at + 1] = static_cast<char>(v);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v >> 16);
  put16(b, at + 2, v & 0xFFFF);
}
// The table record of `tag` in the directory.
std::size_t record(const Bytes& b, const char* tag) {
  // Bytes 4 and 5 hold the number of tables. The 16-byte records follow the 12-byte header, so the
  // third starts at 44.
  const std::size_t count = (std::size_t(std::uint8_t(b[4])) << 8) | std::uint8_t(b[5]);
  for (std::size_t i = 0; i < count; ++i) {
    if (b.compare(12 + 16 * i, 4, tag) == 0) return 12 + 16 * i;
  }
  // This marks the test as failed but does not stop it; the 0 returned merely lets the caller go
  // on.
  ADD_FAILURE() << "no table " << tag;
  return 0;
}
// A record holds tag, checksum, offset and length, four bytes each, so the offset sits at +8. It
// counts from the start of the file.
std::size_t table(const Bytes& b, const char* tag) { return u32(b, record(b, tag) + 8); }

// A glyph index belongs to one font file. If the shipped font is replaced, this must be looked up
// again, or the outline cases will damage another letter than the U+0041 they expect to be named.
constexpr std::uint32_t kGlyphA = 36;  // 'A' in the shipped font

// Where glyph `g`'s outline starts (the shipped font has long glyph locations).
std::size_t outline(const Bytes& b, std::uint32_t g) { return table(b, "glyf") + u32(b, table(b, "loca") + 4 * g); }

// `damage` edits the font's bytes in place, and `says` is a fragment that the loader's error must
// contain.
struct DamagedFont {
  const char* name;
  std::function<void(Bytes&)> damage;
  const char* says;
};

class FontFiles : public ::testing::TestWithParam<DamagedFont> {
 protected:
  // The process id keeps test processes running side by side out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("fernway_fonts_" + std::to_string(::getpid()));
  FontFiles() { fs::create_directories(dir); }
  ~FontFiles() override { fs::remove_all(dir); }
  static Bytes shipped() {
    Bytes bytes(fs::file_size(gl::kShippedFont), '\0');
    std::ifstream(gl::kShippedFont, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
  std::string write(const Bytes& bytes) {
    const std::string path = (dir / "font.ttf").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(FontFiles, TheShippedFontLoads) {
  gl::Font font;
  const auto loaded = font.load(gl::kShippedFont);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_GT(font.width("Choose a world", 20.0f), 0.0f);
}

// Each would make the rasteriser read outside the file, or recurse without end.
TEST_P(FontFiles, ADamagedFontIsRefusedWithItsReason) {
  Bytes bytes = shipped();
  GetParam().damage(bytes);
  const std::string path = write(bytes);
  gl::Font font;
  const auto loaded = font.load(path);
  ASSERT_FALSE(loaded);
  EXPECT_THAT(loaded.error(), HasSubstr("the font " + path + " cannot be used: "));
  EXPECT_THAT(loaded.error(), HasSubstr(GetParam().says));
  EXPECT_FALSE(font.loaded());
}

// Cutting at 40 bytes ends inside the second table record (28 to 44), while 4096 keeps the
// directory whole and loses table data.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontFiles,
    ::testing::Values(
        DamagedFont{"text", [](Bytes& b) { b = "not a font\n"; }, "not a TrueType font"},
        DamagedFont{"empty", [](Bytes& b) { b.clear(); }, "not a TrueType font"},
        DamagedFont{"cut_in_the_directory", [](Bytes& b) { b.resize(40); }, "table directory runs past the end"},
        DamagedFont{"cut_after_the_directory", [](Bytes& b) { b.resize(4096); }, "outside the file"},
        DamagedFont{"too_many_tables",
                    [](Bytes& b) {
                      // The search for the missing table goes on past the end.
                      b.replace(record(b, "glyf"), 4, "gly_");
                      // 65535 records would need a directory of 12 + 65535 × 16 = 1048572 bytes.
                      put16(b, 4, 0xFFFF);
                    },
                    "table directory runs past the end"},
        DamagedFont{"table_beyond_the_end", [](Bytes& b) { put32(b, record(b, "cmap") + 8, 0xFFFFFF00u); },
                    "outside the file"},
        DamagedFont{"no_glyph_table", [](Bytes& b) { b.replace(record(b, "glyf"), 4, "gly_"); }, "is missing"},
        DamagedFont{"glyph_location_beyond_the_end",
                    [](Bytes& b) { put32(b, table(b, "loca") + 4 * kGlyphA, 0x7FFFFFF0u); },
                    "the outline of U+0041 is damaged"},
        DamagedFont{"character_map_beyond_the_end",
                    [](Bytes& b) {
                      // Every Unicode encoding record points far past the end.
                      const std::size_t cmap = table(b, "cmap");
                      const std::size_t count =
                          (std::size_t(std::uint8_t(b[cmap + 2])) << 8) | std::uint8_t(b[cmap + 3]);
                      // Records of 8 bytes start 4 bytes into the table, each with its offset in
                      // the last four: the second record's is at cmap + 16.
                      for (std::size_t i = 0; i < count; ++i) put32(b, cmap + 4 + 8 * i + 4, 0x7FFFFF00u);
                    },
                    "character map lies outside the file"},
        DamagedFont{"no_line_height", [](Bytes& b) { put32(b, table(b, "hhea") + 4, 0); }, "metrics are damaged"},
        DamagedFont{"glyph_made_of_itself",
                    [](Bytes& b) {
                      // An outline opens with a ten-byte header, the contour count and four
                      // bounds, so +10 is where the components of a compound glyph begin.
                      const std::size_t g = outline(b, kGlyphA);
                      put16(b, g, 0xFFFF);        // a compound glyph
                      put16(b, g + 10, 0x0002);   // one component placed by offsets, no more
                      put16(b, g + 12, kGlyphA);  // which is itself
                    },
                    "the outline of U+0041 is damaged"},
        DamagedFont{"contour_ends_out_of_order",
                    [](Bytes& b) {
                      // Here the header stays as it was, so the glyph is still a simple one and
                      // +10 holds the end point of its first contour.
                      const std::size_t g = outline(b, kGlyphA);
                      put16(b, g + 10, 0xFFF0);  // the first of two contours ends after the second
                    },
                    "the outline of U+0041 is damaged"}),
    testing::byName);

TEST_F(FontFiles, WhatIsNoFontFileIsRefused) {
  // The directory exists because the constructor made it. /dev/zero has no end, so it must be
  // refused before an attempt to read it whole.
  for (const std::string& path : {(dir / "missing.ttf").string(), dir.string(), std::string("/dev/zero")}) {
    gl::Font font;
    const auto loaded = font.load(path);
    ASSERT_FALSE(loaded) << path;
    EXPECT_THAT(loaded.error(), HasSubstr("the font " + path + " cannot be used: the file ")) << path;
  }
}

}  // namespace
}  // namespace fernway
