#pragma once
// The sky's look as a GLSL function, shared by the sky pass and by what reflects the sky, so that
// a reflection always shows the sky that is drawn.

#include <string>

#include "gl/frame.hpp"
#include "gl/gpu_cache.hpp"
#include "gl/programs.hpp"
#include "platform/render/material.hpp"

namespace fernway::gl {

// Declares the sky's uniforms and `vec3 skyColor(vec3 direction)`: the gradient, the stars by
// night, the sun's disc and glow, and the drifting clouds, seen along a unit direction. Placed
// after the #version line of a fragment shader and the defines of skyDefines.
extern const char* const kSkyFunction;

// What of the sky a build of kSkyFunction draws besides the gradient and the sun.
enum SkyFeature { kSkyStars = 1, kSkyClouds = 2, kSkyAll = kSkyStars | kSkyClouds };
// The features `skybox` shows.
int skyFeatures(const Material& skybox);
// The defines that build kSkyFunction with `features`.
std::string skyDefines(int features);

// Where a program that holds kSkyFunction keeps the sky's uniforms.
class SkyUniforms {
 public:
  void locate(const Program& program);
  // The look of `skybox` (see SkyPass) for the program in use; a gradient texture is bound to
  // texture unit `unit`.
  void set(const Material& skybox, const FrameState& frame, GpuCache& cache, int unit) const;
  // A sky of one colour all round: no sun disc, clouds or stars.
  void setPlain(const Vec3& color, const FrameState& frame) const;

 private:
  int top_ = -1, horizon_ = -1, bottom_ = -1, exponent_ = -1, sunDirection_ = -1, sunColor_ = -1, gradient_ = -1,
      textured_ = -1, halfTexel_ = -1, time_ = -1, cloudCover_ = -1, cloudColor_ = -1, cloudSpeed_ = -1, stars_ = -1;
};

}  // namespace fernway::gl
