#pragma once

#include <array>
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
  void apply(Log& log, unsigned sceneTexture, int width, int height, const ToneCurve& tone, bool fxaa, GpuCache& cache);

 private:
  struct Variant {
    Program program;
    int scene = -1, lookup = -1, slices = -1, exposure = -1, encodedExposure = -1, texel = -1;
    bool tried = false;  // built, or failed to build
  };
  // The build for what a frame does (see kPostFragment), made on first use; null when it
  // failed to build.
  const Variant* variant(ToneMapping mapping, bool fxaa, bool graded);

  // By tone mapping (3) x FXAA (2) x grading (2).
  std::array<Variant, 12> variants_{};
  std::string failure_;  // of the first build that failed, logged once
  bool failureLogged_ = false;
  unsigned emptyVao_ = 0;
  std::shared_ptr<Texture> lookup_;    // this frame's strip, if any
  const Texture* rejected_ = nullptr;  // warned about once
};

}  // namespace fernway::gl
