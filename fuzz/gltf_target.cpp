#include "gltf_target.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "content/gltf_model.hpp"
#include "platform/core/engine.hpp"

namespace fernway {

void fuzzGltf(const std::uint8_t* data, std::size_t size) {
  static Engine engine{1};
  // A copy of exactly the input's size, so that the sanitizer sees any read past its end.
  const std::vector<unsigned char> bytes(data, data + size);
  // Small limits keep each run quick; the checks are the same at any size.
  GltfLimits limits;
  limits.maxVertices = 1u << 14;
  limits.maxImageSide = 256;
  limits.maxNodes = 256;
  const auto read = readGltfModel(engine, bytes, "fuzz.glb", "Fuzz", limits);
  if (!read && read.error().empty()) {
    std::fputs("a model refused without a reason\n", stderr);
    std::abort();
  }
}

}  // namespace fernway
