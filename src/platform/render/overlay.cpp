/*
 * Answers questions about the recorded command list by scanning it, and records a full-view quad
 * as a fixed sequence of commands.
 */
#include "platform/render/overlay.hpp"

#include <algorithm>

#include "platform/render/material.hpp"

namespace fernway {

const Color* Overlay::topColor() const {
  const Color* current = nullptr;
  const Color* top = nullptr;
  for (const Command& c : commands_) {
    if (c.op == Op::SetColor) current = &c.color;
    // A colour set after the last quad doesn't count; a quad before any SetColor gives null.
    if (c.op == Op::Quad) top = current;
  }
  return top;
}

void Overlay::coverView(const Material& material, float depth) {
  // Only the material's address is recorded, so it must outlive the command's use.
  setPass(material);
  pushMatrix();
  loadOrtho();
  setColor(material.color());
  quad({Vec3(0, 0, depth), Vec3(0, 1, depth), Vec3(1, 1, depth), Vec3(1, 0, depth)});
  popMatrix();
}

std::size_t Overlay::quadCount() const {
  return static_cast<std::size_t>(
      std::count_if(commands_.begin(), commands_.end(), [](const Command& c) { return c.op == Op::Quad; }));
}

}  // namespace fernway
