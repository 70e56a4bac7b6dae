#pragma once

#include "platform/core/asset.hpp"
#include "platform/math/math.hpp"

namespace fernway {

// The glow and rings a bright light leaves across the view when it is in sight: a halo of
// `size` (a fraction of the view's height) at the light, and `rings` discs strung along the
// line from the light through the middle of the view, each dimmer than the halo.
class LensFlare : public Asset {
 public:
  using Asset::Asset;

  Color color = Color::white();
  float brightness = 1.0f;
  float size = 0.25f;
  int rings = 4;
};

}  // namespace fernway
