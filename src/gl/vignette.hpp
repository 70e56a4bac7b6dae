#pragma once

#include "gl/frame.hpp"
#include "gl/programs.hpp"
#include "gl/sky_shading.hpp"

namespace fernway::gl {

// The camera's comfort Vignette over the finished view of one eye (or the window): the edge,
// beyond a clear middle measured in halves of the view from its optical axis, shows the sky and
// a ring at eye height as they stood when the motion began (the Vignette's stillTurn), fading to
// the edge colour at the rim; without the still horizon, the edge colour alone.
class VignettePass {
 public:
  VignettePass() = default;
  VignettePass(const VignettePass&) = delete;
  VignettePass& operator=(const VignettePass&) = delete;
  ~VignettePass();

  Result<void> build();
  // Blends over the bound framebuffer; leaves depth testing off and blending off.
  void draw(PassContext& context);
  bool drawn() const { return drawn_; }

 private:
  struct Variant {
    Program program;
    int inverseProjection = -1, viewToStill = -1, tangents = -1, amount = -1, clear = -1, horizon = -1, edge = -1,
        ring = -1;
    SkyUniforms sky;
  } variants_[kSkyAll + 1];
  unsigned emptyVao_ = 0;
  bool drawn_ = false;
};

}  // namespace fernway::gl
