#pragma once

#include "gl/frame.hpp"

namespace fernway::gl {

// The lens flare of the scene's sun, when its light has one and the view looks towards it: a
// halo at the sun and rings along the line from the sun through the middle of the image, added
// to the final image (after grading, below the overlay).
class LensFlarePass {
 public:
  LensFlarePass() = default;
  LensFlarePass(const LensFlarePass&) = delete;
  LensFlarePass& operator=(const LensFlarePass&) = delete;
  ~LensFlarePass();

  void build();
  void draw(PassContext& context);
  // Whether the last frame drew a flare.
  bool drawn() const { return drawn_; }

 private:
  unsigned spot_ = 0;
  bool drawn_ = false;
};

}  // namespace fernway::gl
