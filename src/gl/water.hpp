#pragma once

#include "gl/frame.hpp"
#include "gl/gpu_cache.hpp"
#include "gl/programs.hpp"
#include "gl/sky_shading.hpp"
#include "platform/render/material.hpp"

namespace fernway::gl {

// Water surfaces, the "Fernway/Water" shader: the frame's sky (the same look the sky pass draws)
// mirrored in ripples that drift over the surface, more of it the more grazing the view (a
// Fresnel term), over the water's own tint looking in, with the light's glint and the distance
// fog. One pass, no reflection image. Water is seen from above: faces turned away from the eye
// are not drawn. Material properties:
//   _Color         the deep water's tint; its alpha is how much of it hides what lies below
//                  when looking straight down
//   _ShallowColor  the tint looking steeply in (the deep tint by default)
//   _WaveScale     metres across a ripple (1.5)
//   _WaveSpeed     metres a second the ripples drift (0.3)
//   _WaveDirection the way they drift: x and z in the object's own axes ([1, 0, 0.35, 0])
//   _WaveStrength  how far the ripples tilt the surface, 0 a still mirror (0.25)
//   _Reflectivity  the share of the sky a grazing view sees, 0-1 (1)
class WaterShader {
 public:
  WaterShader() = default;
  WaterShader(const WaterShader&) = delete;
  WaterShader& operator=(const WaterShader&) = delete;
  ~WaterShader();

  Result<void> build();
  // True for a material whose shader is the water's.
  static bool draws(const Material* material);
  // Draws `mesh` blended, with the depth state as it is; leaves the water program in use.
  void draw(const GpuMesh& mesh, const Material& material, const Mat4& model, const FrameState& frame, GpuCache& cache);

 private:
  Program program_;
  SkyUniforms sky_;
  struct Uniforms {
    int model, normalMatrix, viewProjection, color, shallowColor, waveScale, waveSpeed, waveStrength, reflectivity,
        sunColor, ambient, cameraPosition, fogDensity, fogColor, flow;
  } u_{};
};

}  // namespace fernway::gl
