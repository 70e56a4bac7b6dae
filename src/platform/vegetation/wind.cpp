/*
 * Exposes the wind's settings to scene files, picks the wind that counts and boils its settings
 * down to one horizontal vector.
 */
#include "platform/vegetation/wind.hpp"

#include <cmath>

#include "platform/core/scene.hpp"

namespace fernway {

void Wind::describe(Describer<Wind>& d) {
  d.summary("The world's wind, which every Vegetation in the scene sways along")
      .field("direction", &Wind::direction)
      .range(-1, 1)
      .doc("where the wind blows to; only its direction across the ground counts")
      .field("strength", &Wind::strength)
      .range(0, 10)
      .doc("how far plants lean, as a multiple of each Vegetation's swayAmplitude");
}

const Wind* Wind::find(const Scene& scene) {
  for (Component* c : scene.components()) {
    // A disabled or inactive Wind is passed over, so a later active one can take over.
    if (auto* wind = dynamic_cast<Wind*>(c); wind && wind->isActiveAndEnabled()) return wind;
  }
  return nullptr;
}

Vec3 Wind::horizontal() const {
  const Vec3 flat(direction.x, 0.0f, direction.z);
  const float length = glm::length(flat);
  // The negated comparison also catches a NaN length, which would fail a plain "too short" test.
  if (!(length > 1e-6f) || !std::isfinite(strength)) return Vec3(0.0f);
  // Direction (3, 5, 4) with strength 2 flattens to length 5 and gives (1.2, 0, 1.6); a negative
  // strength counts as 0.
  return flat / length * std::max(strength, 0.0f);
}

}  // namespace fernway
