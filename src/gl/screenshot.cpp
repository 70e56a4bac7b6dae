#include "gl/screenshot.hpp"

#include <stb_image_write.h>

#include <string>

#include "gl/surface.hpp"
#include "platform/core/file_output.hpp"

namespace fernway::gl {

namespace {

void appendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

Result<void> writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  // Encoded in memory, so that the file is written (and its every write checked) in one go.
  std::string png;
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 ||
      stbi_write_png_to_func(appendBytes, &png, width, height, 4, rgba.data(), width * 4) == 0) {
    return Failure{"Cannot write the screenshot " + path + ": the picture cannot be encoded"};
  }
  if (auto written = writeWholeFile(path, png); !written) {
    return Failure{"Cannot write the screenshot " + path + ": " + written.error()};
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
