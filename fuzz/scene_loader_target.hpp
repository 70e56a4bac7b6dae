#pragma once

#include <cstddef>
#include <cstdint>

namespace fernway {

// Reads the bytes as a scene file; when they load, writes the scene out and checks that the
// written file loads again. Aborts on a broken round trip; anything else must just be refused.
void fuzzSceneLoader(const std::uint8_t* data, std::size_t size);

}  // namespace fernway
