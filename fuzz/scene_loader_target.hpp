#pragma once

#include <cstddef>
#include <cstdint>

namespace fernway {

// Reads the bytes as a scene file among the shipped content's assets and templates; when they
// load, runs one in eight of them for a few frames, writes the scene out and checks that the
// written file loads again. Aborts on a broken round trip; anything else must just be refused.
enum class FuzzOutcome { Refused, Read, Ran };
FuzzOutcome fuzzSceneLoader(const std::uint8_t* data, std::size_t size);

}  // namespace fernway
