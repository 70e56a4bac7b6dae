#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/log.hpp"

namespace fernway::gl {

// Writes RGBA rows (from the top) as a PNG; false when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

// Reads the framebuffer's image into `pixels` (kept between shots) and writes it, opaque, as a
// PNG; the result is logged.
bool writeScreenshot(Log& log, unsigned framebuffer, int width, int height, std::vector<std::uint8_t>& pixels,
                     const std::string& path);

}  // namespace fernway::gl
