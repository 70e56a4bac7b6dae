#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/result.hpp"

namespace fernway::gl {

// Writes RGBA rows (from the top) as a PNG; fails when the file cannot be written.
Result<void> writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

// Reads the framebuffer's image into `pixels` (kept between shots) and writes it, opaque, as a PNG.
Result<void> writeScreenshot(unsigned framebuffer, int width, int height, std::vector<std::uint8_t>& pixels,
                             const std::string& path);

}  // namespace fernway::gl
