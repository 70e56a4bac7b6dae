/*
 * Loads a picture in steps that each refuse bad input before the next spends memory on it: the
 * bytes under a size cap, the header's dimensions, then the decoded pixels.
 */
#include "content/picture_file.hpp"

#include <stb_image.h>

#include <cstring>

#include <fmt/format.h>

#include "platform/core/files.hpp"

namespace fernway {

Result<std::shared_ptr<Texture>> loadPicture(const std::string& path, const std::string& shown, std::string name) {
  // A PNG of the largest picture allowed, with room for poor compression.
  constexpr std::size_t kMaxFileBytes = std::size_t{kMaxPictureSide} * kMaxPictureSide * 4 + (1u << 20);
  auto bytes = readRegularFile(path, kMaxFileBytes);
  if (!bytes) return Failure{fmt::format("the picture '{}' cannot be read: {}", shown, bytes.error())};
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.value().data());
  // The cap is 4096 x 4096 x 4 + 1048576 = 68157440 bytes, so the length fits in an int.
  const int length = static_cast<int>(bytes.value().size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
    return Failure{
        fmt::format("the picture '{}' is not an image file that can be read ({})", shown, stbi_failure_reason())};
  }
  // Tested on the header alone, before the decoder allocates the pixels.
  if (width > kMaxPictureSide || height > kMaxPictureSide) {
    return Failure{fmt::format("the picture '{}' is {} x {} pixels; neither side may be longer than {}", shown, width,
                               height, kMaxPictureSide)};
  }
  // The final 4 asks for RGBA; `channels` still gets the file's own count, so the sizes below use
  // 4.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (!pixels) return Failure{fmt::format("the picture '{}' is damaged ({})", shown, stbi_failure_reason())};
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  std::memcpy(rgba.data(), pixels, rgba.size());
  stbi_image_free(pixels);
  return std::make_shared<Texture>(std::move(name), width, height, std::move(rgba));
}

}  // namespace fernway
