#pragma once
// Whether a TrueType file can be baked without reading outside it. The font rasteriser trusts
// every offset and count in the file, so a file that is not a font, or a damaged one, would make
// it read (and write) outside its buffers; this walks the same tables the baking reads (the
// table directory, the character map, the glyph locations, metrics and outlines of the baked
// characters) and checks each read first.

#include <cstdint>
#include <span>

#include "platform/core/result.hpp"

namespace fernway::gl {

// Checks the font at the start of `file` for the code points [first, first + count).
Result<void> checkTrueType(std::span<const std::uint8_t> file, int first, int count);

}  // namespace fernway::gl
