/*
 * libFuzzer's entry for models: returning 0 lets inputs join the corpus.
 */
#include "gltf_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fernway::fuzzGltf(data, size);
  return 0;
}
