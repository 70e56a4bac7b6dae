#pragma once

#include "platform/core/component.hpp"
#include "platform/math/math.hpp"

namespace fernway {

// The world's wind: every Vegetation in the scene sways along `direction`, its sway scaled by
// `strength`. One per scene (the first active one counts); without one each Vegetation follows
// its own windDirection.
class Wind : public Component {
  FERNWAY_COMPONENT(Wind)

 public:
  Vec3 direction{1.0f, 0.0f, 0.3f};
  float strength = 1.0f;

  static void describe(Describer<Wind>& d);

  // The scene's wind, or null when it has none.
  static const Wind* find(const Scene& scene);
  // `direction` flattened onto the ground and of length `strength`; none when it points straight
  // up or down or is not a number.
  Vec3 horizontal() const;
};

}  // namespace fernway
