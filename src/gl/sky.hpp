#pragma once

#include <string>

#include "gl/frame.hpp"
#include "gl/gpu_cache.hpp"
#include "gl/programs.hpp"
#include "gl/sky_shading.hpp"
#include "platform/render/material.hpp"

namespace fernway::gl {

// The skybox behind everything: a gradient of colours, a gradient texture (_MainTex), or one
// colour, with the sun's disc and glow towards the light (_SunColor), clouds drifting overhead
// (_CloudCover 0-1, _CloudColor, _CloudSpeed) and twinkling stars (_Stars 0-1).
class SkyPass {
 public:
  SkyPass() = default;
  SkyPass(const SkyPass&) = delete;
  SkyPass& operator=(const SkyPass&) = delete;
  ~SkyPass();

  Result<void> build();
  // Draws at the far plane where the depth test passes; leaves depth testing on, blending off.
  void draw(const Material& skybox, const FrameState& frame, GpuCache& cache);

 private:
  // A build per combination of SkyFeature.
  struct Variant {
    Program program;
    int inverseViewProjection = -1;
    SkyUniforms sky;
  } variants_[kSkyAll + 1];
  unsigned emptyVao_ = 0;  // the triangle is made in the vertex shader
};

}  // namespace fernway::gl
