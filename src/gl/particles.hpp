#pragma once

#include <vector>

#include "gl/font.hpp"
#include "gl/frame.hpp"

namespace fernway::gl {

// A soft round spot, bright in the middle and fading to nothing at the rim, as a GL texture of
// `size` texels a side (the context must be current). Particles and flares are drawn with it.
unsigned makeSoftSpotTexture(int size);

// The scene's particle systems: each particle a camera-facing square of its size and colour at
// its age, textured with a soft spot; additive systems add light, the others blend by alpha.
// Runs with the transparent geometry (depth tested, not written).
class ParticlePass {
 public:
  ParticlePass() { quads_.reserve(6 * 1024); }
  ParticlePass(const ParticlePass&) = delete;
  ParticlePass& operator=(const ParticlePass&) = delete;
  ~ParticlePass();

  void build();
  // Needs the context's camera. Leaves the material shader set up for the frame again.
  void draw(PassContext& context);
  int drawn() const { return drawn_; }

 private:
  std::vector<Vertex> quads_;
  unsigned spot_ = 0;
  int drawn_ = 0;
};

}  // namespace fernway::gl
