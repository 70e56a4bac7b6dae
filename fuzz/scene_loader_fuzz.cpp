/*
 * libFuzzer's entry for scenes: drops the outcome, so refusals count equally.
 */
#include "scene_loader_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fernway::fuzzSceneLoader(data, size);
  return 0;
}
