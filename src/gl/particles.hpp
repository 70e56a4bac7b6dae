#pragma once

#include <vector>

#include "gl/font.hpp"
#include "gl/frame.hpp"
#include "gl/programs.hpp"

namespace fernway::gl {

// A soft round spot, bright in the middle and fading to nothing at the rim, as a GL texture of
// `size` texels a side (the context must be current). Particles and flares are drawn with it.
unsigned makeSoftSpotTexture(int size);

// The scene's particle systems: each particle a camera-facing square of its size and colour at
// its age, textured with a soft spot; additive systems add light, the others blend by alpha.
// Runs with the transparent geometry (depth tested, not written). Systems with a soft fade read
// the scene's depth and fade where they come near what is behind them.
class ParticlePass {
 public:
  ParticlePass() { quads_.reserve(6 * 1024); }
  ParticlePass(const ParticlePass&) = delete;
  ParticlePass& operator=(const ParticlePass&) = delete;
  ~ParticlePass();

  Result<void> build();
  // Whether a system the camera sees fades softly this frame, so the scene's depth is needed.
  static bool wantsDepth(const Scene& scene, const Camera& camera);
  // Needs the context's camera. `sceneDepth`: the depth of what is drawn so far as a texture
  // (0: none, and nothing fades). Leaves the material shader set up for the frame again.
  void draw(PassContext& context, unsigned sceneDepth);
  int drawn() const { return drawn_; }

 private:
  struct Variant {
    Program program;
    int viewProjection = -1, spot = -1, depth = -1, inverseSize = -1, depthFromNdc = -1, softDistance = -1;
  };
  Result<void> buildVariant(Variant& variant, bool soft);

  std::vector<Vertex> quads_;
  Variant hard_, soft_;
  unsigned spot_ = 0;
  int drawn_ = 0;
};

}  // namespace fernway::gl
