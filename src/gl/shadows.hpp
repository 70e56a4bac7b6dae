#pragma once

#include "gl/frame.hpp"
#include "gl/gpu_cache.hpp"
#include "gl/programs.hpp"

namespace fernway::gl {

// The sun's shadow map: once a frame, the depth of every shadow caster near the viewer as seen
// from the sun, for the surface shader to compare against (FrameState::shadow). The map covers
// a sphere around the part of the view within the scene's shadow distance; the sphere's size
// depends only on that distance and the field of view, and its centre moves in whole texels, so
// the shadows' edges hold still while the head turns and moves.
class ShadowPass {
 public:
  ShadowPass() = default;
  ShadowPass(const ShadowPass&) = delete;
  ShadowPass& operator=(const ShadowPass&) = delete;
  ~ShadowPass();

  Result<void> build();
  // Draws the map for `camera`'s view when the frame's sun casts shadows and sets
  // `frame.shadow`; otherwise leaves `frame.shadow` without a texture. Keeps the bound
  // framebuffer and viewport.
  void render(Scene& scene, const Camera& camera, FrameState& frame, GpuCache& cache, RenderStats& stats);
  // From the next frame on, the map also takes in an eye with this field of view.
  void cover(const EyeView& eye);

 private:
  // The sphere around the view within `distance` of the viewer.
  void fit(const Camera& camera, const FrameState& frame, float distance, int resolution, Vec3& centre,
           float& radius) const;
  void ensureMap(int resolution);

  Program program_;
  int modelLightProjection_ = -1;
  unsigned framebuffer_ = 0, depth_ = 0;
  int resolution_ = 0;
  float widestEye_ = 0.0f;  // tangent of the widest corner of an eye drawn so far
};

}  // namespace fernway::gl
