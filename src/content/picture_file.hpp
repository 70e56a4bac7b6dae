#pragma once
// Textures read from image files (PNG, JPEG, ...) in a content folder, such as the menu's
// pictures of the worlds.

#include <memory>
#include <string>

#include "platform/core/result.hpp"
#include "platform/render/material.hpp"

namespace fernway {

// Neither side of a picture may be longer, so that a stray file cannot take the memory.
inline constexpr int kMaxPictureSide = 4096;

// The picture at `path` as an RGBA texture named `name`, its top row first. The failure names
// the file as `shown` and says what is wrong with it.
Result<std::shared_ptr<Texture>> loadPicture(const std::string& path, const std::string& shown, std::string name);

}  // namespace fernway
