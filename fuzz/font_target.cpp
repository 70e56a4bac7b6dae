#include "font_target.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gl/font.hpp"

namespace fernway {

void fuzzFont(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so that the sanitizer sees any read past its end.
  const std::vector<std::uint8_t> file(data, data + size);
  gl::Font font;
  const auto baked = font.bake(file, "fuzz.ttf");
  if (!baked && baked.error().empty()) {
    std::fputs("a font refused without a reason\n", stderr);
    std::abort();
  }
}

}  // namespace fernway
