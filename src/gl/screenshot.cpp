/*
 * Reads a framebuffer back into memory, makes it opaque and encodes it as a PNG, reporting a
 * refused size and a failed write with the same error.
 */
#include "gl/screenshot.hpp"

#include <stb_image_write.h>

#include "gl/surface.hpp"

namespace fernway::gl {

// The size is checked before the encoder reads the pixels: 1920 × 1080 needs 8,294,400 bytes.
// Widening to size_t first keeps the product from overflowing int.
Result<void> writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 ||
      stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
    return Failure{"Cannot write the screenshot " + path};
  }
  return {};
}

Result<void> writeScreenshot(unsigned framebuffer, int width, int height, std::vector<std::uint8_t>& pixels,
                             const std::string& path) {
  Surface::readFramebuffer(framebuffer, width, height, pixels);
  // Blending leaves partial alpha behind covers; the picture itself is opaque.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return writePng(path, width, height, pixels);
}

}  // namespace fernway::gl
