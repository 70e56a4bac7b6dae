/*
 * libFuzzer's entry for fonts: a broken rule aborts inside the call.
 */
#include "font_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fernway::fuzzFont(data, size);
  return 0;
}
