#pragma once

#include <cstddef>
#include <cstdint>

namespace fernway {

// Reads the bytes as a glTF model (.glb, or .gltf text) that may name no other file: a file that
// is not a model that can be drawn must be refused with a reason, never read outside its bytes.
void fuzzGltf(const std::uint8_t* data, std::size_t size);

}  // namespace fernway
