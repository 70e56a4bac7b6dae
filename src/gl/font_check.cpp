/*
 * Follows a rasteriser's path from code point to outline without drawing anything, and refuses a
 * font whose data leads outside the file or contradicts itself. The entry point finds the tables,
 * gathers the shared header values in one struct, then takes each character through the map, the
 * metrics and the outline. Reads go through one reader whose failure flag is never reset. A read
 * outside the file gives 0 and parsing goes on, so the flag must be tested before a 0 is believed.
 */
#include "gl/font_check.hpp"

#include <vector>

#include <fmt/format.h>

namespace fernway::gl {

namespace {

// Big-endian reads that remember whether any fell outside the file (and then read 0).
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> file) : file_(file) {}

  // Offsets are 64-bit, so sums of the file's 32-bit fields do not wrap round to a small number
  // that would pass.
  bool inside(std::uint64_t at, std::uint64_t bytes) const { return at + bytes <= file_.size(); }
  std::uint32_t u8(std::uint64_t at) { return inside(at, 1) ? file_[at] : outside(); }
  std::uint32_t u16(std::uint64_t at) { return inside(at, 2) ? (u8(at) << 8) | u8(at + 1) : outside(); }
  std::int32_t s16(std::uint64_t at) { return static_cast<std::int16_t>(u16(at)); }
  std::uint32_t u32(std::uint64_t at) { return inside(at, 4) ? (u16(at) << 16) | u16(at + 2) : outside(); }
  bool ok() const { return ok_; }

 private:
  std::uint32_t outside() {
    ok_ = false;
    return 0;
  }
  std::span<const std::uint8_t> file_;
  bool ok_ = true;
};

// Table positions count from the start of the file; 0 means not found.
struct Tables {
  std::uint64_t cmap = 0, loca = 0, head = 0, glyf = 0, hhea = 0, hmtx = 0, maxp = 0;
  std::uint64_t indexMap = 0;
  std::uint32_t numGlyphs = 0, locFormat = 0;
};

// Directory records are 16 bytes each after a 12-byte header, with the table's offset 8 bytes in.
// The tag is compared as one big-endian number: "cmap" is 0x636D6170.
std::uint64_t findTable(Reader& r, const char* tag) {
  const std::uint32_t count = r.u16(4);
  const std::uint32_t wanted = (std::uint32_t(std::uint8_t(tag[0])) << 24) |
                               (std::uint32_t(std::uint8_t(tag[1])) << 16) |
                               (std::uint32_t(std::uint8_t(tag[2])) << 8) | std::uint32_t(std::uint8_t(tag[3]));
  for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
    const std::uint64_t record = 12 + 16 * std::uint64_t{i};
    if (r.u32(record) == wanted) return r.u32(record + 8);
  }
  return 0;
}

// The character map subtable the rasteriser picks: the last Unicode one listed.
std::uint64_t findIndexMap(Reader& r, std::uint64_t cmap) {
  std::uint64_t indexMap = 0;
  const std::uint32_t count = r.u16(cmap + 2);
  for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
    const std::uint64_t record = cmap + 4 + 8 * std::uint64_t{i};
    const std::uint32_t platform = r.u16(record), encoding = r.u16(record + 2);
    // Platform 0 is Unicode; platform 3 is Windows, where encoding 1 is the basic plane and 10 the
    // full range. There is no early exit, because a later match must replace an earlier one.
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) indexMap = cmap + r.u32(record + 4);
  }
  return indexMap;
}

// The glyph of a code point, reading what the rasteriser's lookup reads. False for a format it
// does not handle.
bool glyphIndex(Reader& r, const Tables& t, std::uint32_t codepoint, std::uint32_t& glyph) {
  const std::uint64_t map = t.indexMap;
  glyph = 0;
  switch (r.u16(map)) {
    case 0:
      // Adding to the code point, rather than subtracting from the length, keeps a length below 6
      // from wrapping round. With length 262, code point 65 passes as 71 and reads map + 71.
      if (codepoint + 6 < r.u16(map + 2)) glyph = r.u8(map + 6 + codepoint);
      return true;
    case 6: {
      const std::uint32_t first = r.u16(map + 6), count = r.u16(map + 8);
      if (codepoint >= first && codepoint < first + count) glyph = r.u16(map + 10 + (codepoint - first) * 2);
      return true;
    }
    case 4: {
      // Four parallel arrays hold one 16-bit entry per segment: end codes, then after 2 spare
      // bytes start codes, deltas and range offsets. The header stores the segment count doubled,
      // hence the shift.
      const std::uint32_t segments = r.u16(map + 6) >> 1;
      std::uint32_t range = r.u16(map + 8) >> 1;
      std::uint32_t selector = r.u16(map + 10);
      const std::uint32_t shift = r.u16(map + 12) >> 1;
      const std::uint64_t endCount = map + 14;
      std::uint64_t search = endCount;
      if (codepoint >= r.u16(search + shift * 2)) search += shift * 2;
      search -= 2;
      for (; selector && r.ok(); --selector) {
        range >>= 1;
        if (codepoint > r.u16(search + range * 2)) search += range * 2;
      }
      search += 2;
      const std::uint64_t item = ((search - endCount) >> 1) & 0xFFFF;
      const std::uint32_t start = r.u16(map + 14 + segments * 2 + 2 + 2 * item);
      const std::uint32_t last = r.u16(endCount + 2 * item);
      if (codepoint < start || codepoint > last) return true;
      const std::uint64_t offsetAt = map + 14 + segments * 6 + 2 + 2 * item;
      const std::uint32_t offset = r.u16(offsetAt);
      if (offset == 0) {
        // The sum wraps at 16 bits: code point 65 with delta -29 is glyph 36.
        glyph = (codepoint + static_cast<std::uint32_t>(r.s16(map + 14 + segments * 4 + 2 + 2 * item))) & 0xFFFF;
      } else {
        // A range offset counts from its own position in the file, not from the start of the map.
        glyph = r.u16(offset + (codepoint - start) * 2 + offsetAt);
      }
      return true;
    }
    case 12:
    case 13: {
      // Groups are 12 bytes each, searched as [low, high). For a group 65-90 with glyph 36, code
      // point 67 gives 38 in format 12 but 36 in format 13, where the whole group shares one
      // glyph.
      std::int64_t low = 0, high = r.u32(map + 12);
      while (low < high && r.ok()) {
        const std::int64_t mid = low + ((high - low) >> 1);
        const std::uint64_t group = map + 16 + static_cast<std::uint64_t>(mid) * 12;
        const std::uint32_t startChar = r.u32(group), endChar = r.u32(group + 4);
        if (codepoint < startChar) {
          high = mid;
        } else if (codepoint > endChar) {
          low = mid + 1;
        } else {
          glyph = r.u32(group + 8) + (r.u16(map) == 12 ? codepoint - startChar : 0);
          return true;
        }
      }
      return true;
    }
    default: return false;
  }
}

// The outline's offset in the file, or 0 for an empty glyph.
std::uint64_t glyphOffset(Reader& r, const Tables& t, std::uint32_t glyph) {
  if (glyph >= t.numGlyphs) return 0;
  // The short format stores halved offsets: entries 100 and 130 mean 200 to 260. The following
  // entry marks the glyph's end, so two equal ones mean no outline.
  const std::uint64_t a = t.locFormat == 0 ? std::uint64_t{r.u16(t.loca + glyph * 2)} * 2 : r.u32(t.loca + glyph * 4);
  const std::uint64_t b =
      t.locFormat == 0 ? std::uint64_t{r.u16(t.loca + glyph * 2 + 2)} * 2 : r.u32(t.loca + glyph * 4 + 4);
  return a == b ? 0 : t.glyf + a;
}

// A composite glyph may name itself, directly or through others; this limit ends the recursion.
constexpr int kMaxComponentDepth = 8;

// Walks an outline as the rasteriser decodes it: every byte it reads and every vertex it writes.
bool checkOutline(Reader& r, const Tables& t, std::uint32_t glyph, int depth) {
  const std::uint64_t g = glyphOffset(r, t, glyph);
  // Comes before the test for an empty glyph, since reads outside the file also give 0.
  if (!r.ok()) return false;
  if (g == 0) return true;
  const std::int32_t contours = r.s16(g);
  r.s16(g + 8);  // the bounding box, read for the bitmap's size
  if (contours > 0) {
    const std::uint64_t endPoints = g + 10;
    // After the end points come the instruction length, the instructions, the flags, then all x
    // and all y deltas. The last end point is the highest point index, so 3 there means 4 points.
    const std::uint64_t instructions = r.u16(endPoints + std::uint64_t(contours) * 2);
    std::uint64_t at = endPoints + std::uint64_t(contours) * 2 + 2 + instructions;
    const std::uint32_t points = 1 + r.u16(endPoints + std::uint64_t(contours) * 2 - 2);
    // Each contour ends after the one before.
    std::uint32_t previous = 0;
    bool lastAlone = false;  // the last contour is one point
    for (std::int32_t c = 0; c < contours && r.ok(); ++c) {
      const std::uint32_t end = r.u16(endPoints + std::uint64_t(c) * 2);
      if ((c > 0 && end <= previous) || end + 1 > points) return false;
      // Worked out before `previous` moves on: ends of 3 and 4 leave point 4 alone in the last
      // contour.
      lastAlone = end == (c > 0 ? previous + 1 : 0);
      previous = end;
    }
    std::vector<std::uint8_t> flags(points);
    std::uint32_t repeat = 0;
    std::uint8_t flag = 0;
    for (std::uint32_t i = 0; i < points && r.ok(); ++i) {
      if (repeat == 0) {
        flag = static_cast<std::uint8_t>(r.u8(at++));
        // This bit says that the next byte counts further points with the same flag, so a count of
        // 3 covers 4 points.
        if (flag & 8) repeat = r.u8(at++);
      } else {
        --repeat;
      }
      flags[i] = flag;
    }
    // A contour that starts off the curve makes the decoder look at the next point, which the
    // last point does not have.
    if (lastAlone && !(flags[points - 1] & 1)) return false;
    for (int axis = 0; axis < 2; ++axis) {
      // A short delta takes one byte. Otherwise the second bit means the coordinate is unchanged
      // and nothing is stored; without it the delta takes two bytes. Only these sizes matter here,
      // not the values.
      const std::uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
      for (std::uint32_t i = 0; i < points; ++i) {
        if (flags[i] & shortBit) {
          r.u8(at++);
        } else if (!(flags[i] & sameBit)) {
          r.u16(at);
          at += 2;
        }
      }
    }
    return r.ok();
  }
  if (contours == 0) return r.ok();
  if (depth >= kMaxComponentDepth) return false;
  std::uint64_t at = g + 10;
  for (bool more = true; more && r.ok();) {
    const std::uint32_t componentFlags = r.u16(at);
    const std::uint32_t component = r.u16(at + 2);
    at += 4;
    if (!(componentFlags & 2)) return false;  // placement by matching points is not decoded
    at += (componentFlags & 1) ? 4 : 2;
    if (componentFlags & (1 << 3)) {
      at += 2;
    } else if (componentFlags & (1 << 6)) {
      at += 4;
    } else if (componentFlags & (1 << 7)) {
      at += 8;
    }
    // `at` is now just past the component's record, so its last byte being inside the file proves
    // that the rest is.
    r.u8(at - 1);
    if (!checkOutline(r, t, component, depth + 1)) return false;
    more = componentFlags & (1 << 5);
  }
  return r.ok();
}

}  // namespace

Result<void> checkTrueType(std::span<const std::uint8_t> file, int first, int count) {
  Reader r(file);
  const std::uint32_t version = r.u32(0);
  if (!r.ok() || (version != 0x00010000 && version != 0x74727565 /* true */)) return Failure{"not a TrueType font"};
  Tables t;
  t.cmap = findTable(r, "cmap");
  t.loca = findTable(r, "loca");
  t.head = findTable(r, "head");
  t.glyf = findTable(r, "glyf");
  t.hhea = findTable(r, "hhea");
  t.hmtx = findTable(r, "hmtx");
  t.maxp = findTable(r, "maxp");
  if (!r.ok()) return Failure{"its table directory runs past the end of the file"};
  if (!t.cmap || !t.loca || !t.head || !t.glyf || !t.hhea || !t.hmtx || !t.maxp)
    return Failure{"a table a TrueType font needs is missing"};
  t.numGlyphs = r.u16(t.maxp + 4);
  t.locFormat = r.u16(t.head + 50);
  const std::int32_t height = r.s16(t.hhea + 4) - r.s16(t.hhea + 6);
  const std::uint32_t longMetrics = r.u16(t.hhea + 34);
  t.indexMap = findIndexMap(r, t.cmap);
  // Tested before the values are judged, since failed reads leave zeros that would be reported as
  // another fault.
  if (!r.ok()) return Failure{"a table lies outside the file"};
  if (t.indexMap == 0) return Failure{"it maps no Unicode characters"};
  // The font scale divides by this height, and the last full metric is read at longMetrics - 1, so
  // neither may be zero.
  if (t.locFormat > 1 || height <= 0 || longMetrics == 0) return Failure{"its header or metrics are damaged"};
  for (int c = first; c < first + count; ++c) {
    // A character the map lacks keeps glyph 0, whose outline is checked as well because baking
    // draws it instead.
    std::uint32_t glyph = 0;
    if (!glyphIndex(r, t, static_cast<std::uint32_t>(c), glyph))
      return Failure{"its character map has a format that cannot be read"};
    if (!r.ok()) return Failure{"its character map lies outside the file"};
    // The advance and side bearing.
    const std::uint64_t metric =
        glyph < longMetrics ? t.hmtx + 4 * std::uint64_t{glyph}
                            : t.hmtx + 4 * std::uint64_t{longMetrics} + 2 * (std::uint64_t{glyph} - longMetrics);
    r.s16(metric);
    r.s16(t.hmtx + 4 * (std::uint64_t{longMetrics} - 1));
    if (!r.ok()) return Failure{fmt::format("the metrics of U+{:04X} lie outside the file", c)};
    if (!checkOutline(r, t, glyph, 0)) return Failure{fmt::format("the outline of U+{:04X} is damaged", c)};
  }
  return {};
}

}  // namespace fernway::gl
