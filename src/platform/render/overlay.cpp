#include "platform/render/overlay.hpp"

#include <algorithm>

namespace fernway {

const Color* Overlay::topColor() const {
  const Color* current = nullptr;
  const Color* top = nullptr;
  for (const Command& c : commands_) {
    if (c.op == Op::SetColor) current = &c.color;
    if (c.op == Op::Quad) top = current;
  }
  return top;
}

std::size_t Overlay::quadCount() const {
  return static_cast<std::size_t>(
      std::count_if(commands_.begin(), commands_.end(), [](const Command& c) { return c.op == Op::Quad; }));
}

}  // namespace fernway
