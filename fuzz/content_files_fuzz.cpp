/*
 * libFuzzer's entry: passes each input on; failures show as aborts.
 */
#include "content_files_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fernway::fuzzContentFiles(data, size);
  return 0;
}
