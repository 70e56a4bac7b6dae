#pragma once

#include <cstddef>
#include <cstdint>

namespace fernway {

// Bakes the bytes as the renderer's font: a file that is not a usable TrueType font must be
// refused with a reason, never read outside its bytes.
void fuzzFont(const std::uint8_t* data, std::size_t size);

}  // namespace fernway
