#pragma once

#include <array>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/math/math.hpp"

namespace fernway {

class Material;

// Immediate-mode drawing recorded after the camera renders (the screen faders' covers). It is
// cleared as each frame's render begins, so after a frame it holds exactly that frame's drawing;
// the renderer draws it last.
class Overlay : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Overlay;

  enum class Op { SetPass, PushMatrix, PopMatrix, LoadOrtho, SetColor, Quad };
  struct Command {
    Op op = Op::Quad;
    const Material* material = nullptr;  // SetPass
    Color color;                         // SetColor
    std::array<Vec3, 4> corners{};       // Quad: in the loaded projection's space
  };

  Overlay() { commands_.reserve(64); }

  void setPass(const Material& material) { push({Op::SetPass, &material, {}, {}}); }
  void pushMatrix() { push({Op::PushMatrix, nullptr, {}, {}}); }
  void popMatrix() { push({Op::PopMatrix, nullptr, {}, {}}); }
  // An orthographic projection in which (0, 0) and (1, 1) are opposite corners of the view.
  void loadOrtho() { push({Op::LoadOrtho, nullptr, {}, {}}); }
  void setColor(const Color& c) { push({Op::SetColor, nullptr, c, {}}); }
  void quad(const std::array<Vec3, 4>& corners) { push({Op::Quad, nullptr, {}, corners}); }
  // One quad over the whole view in the material's colour, at `depth`, with the matrices kept.
  void coverView(const Material& material, float depth);

  const std::vector<Command>& commands() const { return commands_; }
  // The colour of the last quad drawn this frame, if any (what a viewer sees on top).
  const Color* topColor() const;
  std::size_t quadCount() const;

  void render(Engine&) override { commands_.clear(); }

 private:
  void push(const Command& c) { commands_.push_back(c); }
  std::vector<Command> commands_;
};

}  // namespace fernway
