#pragma once

#include <memory>
#include <string>

#include "gl/gpu_cache.hpp"
#include "gl/programs.hpp"
#include "platform/core/log.hpp"
#include "platform/render/camera.hpp"

namespace fernway::gl {

// Post-processing: when the view camera has a colour-grading effect with a valid lookup strip,
// the scene is drawn into an image of its own, then regraded through the strip into the final
// image.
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
  // The image the scene is drawn into when graded, sized to the frame.
  unsigned sceneFramebuffer(int width, int height);
  // Draws the graded scene into the bound framebuffer; nothing when the frame is not graded.
  void apply(GpuCache& cache);

 private:
  Program program_;
  struct Uniforms {
    int scene, lookup, grade, slices;
  } u_{};
  unsigned emptyVao_ = 0;
  unsigned framebuffer_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  std::shared_ptr<Texture> lookup_;    // this frame's strip, if any
  const Texture* rejected_ = nullptr;  // warned about once
};

}  // namespace fernway::gl
