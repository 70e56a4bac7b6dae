#pragma once

#include <memory>
#include <string>

#include "gl/gpu_cache.hpp"
#include "gl/programs.hpp"
#include "platform/core/log.hpp"
#include "platform/render/camera.hpp"

namespace fernway::gl {

// The one full-screen pass from the scene's image to the output: FXAA when the headset's
// anti-aliasing asks for it, exposure and the tone curve when the scene asks for them, then the view camera's
// colour-grading lookup strip when it has a valid one.
class ColorGradingPass {
 public:
  ColorGradingPass() = default;
  ColorGradingPass(const ColorGradingPass&) = delete;
  ColorGradingPass& operator=(const ColorGradingPass&) = delete;
  ~ColorGradingPass();

  Result<void> build();
  // Whether this frame is graded: the camera's lookup strip is valid and uploaded. A strip of
  // the wrong shape is reported once.
  bool prepare(Log& log, const Camera* camera, GpuCache& cache);
  bool active() const { return lookup_ != nullptr; }
  struct ToneCurve {
    ToneMapping mapping = ToneMapping::None;
    float exposure = 1.0f;
  };
  // Draws `sceneTexture` (width x height) into the bound framebuffer, its edges smoothed first
  // when `fxaa`, through the curve and, when this frame is graded, the lookup.
  void apply(unsigned sceneTexture, int width, int height, const ToneCurve& tone, bool fxaa, GpuCache& cache);

 private:
  Program program_;
  struct Uniforms {
    int scene, lookup, grade, slices, curve, exposure, fxaa, texel;
  } u_{};
  unsigned emptyVao_ = 0;
  std::shared_ptr<Texture> lookup_;    // this frame's strip, if any
  const Texture* rejected_ = nullptr;  // warned about once
};

}  // namespace fernway::gl
