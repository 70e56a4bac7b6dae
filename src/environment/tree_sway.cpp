#include "environment/tree_sway.hpp"

#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/transform.hpp"
#include "platform/core/world_motion.hpp"

namespace fernway {

void TreeSway::describe(Describer<TreeSway>& d) {
  d.summary("Leans a tree about its root along the scene's Wind, in slow swings with gusts; still without a Wind")
      .field("amplitude", &TreeSway::amplitude)
      .range(0, 10)
      .doc("degrees of lean at wind strength 1")
      .field("speed", &TreeSway::speed)
      .range(0, 10)
      .doc("radians per second of the slow swing");
}

void TreeSway::onStart() { upright_ = transform().localRotation(); }

Quat TreeSway::leanAt(const Vec3& wind, const Vec3& root, double seconds, float amplitude, float speed) {
  const float strength = glm::length(wind);
  if (!(strength > 1e-6f)) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
  // As the grass's sway: a steady lean, a swing about it, and gusts rolling across the world.
  const float t = static_cast<float>(std::fmod(seconds, 3600.0));
  const float phase = root.x * 0.31f + root.z * 0.19f;
  const float wave = std::sin(t * speed + phase) * 0.7f + std::sin(t * speed * 2.3f + phase * 1.7f) * 0.3f;
  const float gust = 0.7f + 0.3f * std::sin(t * 0.37f + root.x * 0.043f + root.z * 0.029f);
  const float degrees = amplitude * strength * (0.35f + wave * gust);
  const Vec3 across = glm::normalize(glm::cross(kUp, wind / strength));
  return glm::angleAxis(glm::radians(degrees), across);
}

void TreeSway::onFrame() {
  if (!wind_ && --framesToLook_ <= 0) {
    wind_ = Wind::find(scene());
    framesToLook_ = 60;  // a wind may come with the weather; no need to look every frame
  }
  const Vec3 wind = wind_ && wind_->isActiveAndEnabled() ? wind_->horizontal() : Vec3(0.0f);
  // Reduced motion leans less and swings slower, as the grass does.
  const Quat lean =
      leanAt(wind * worldMotionScale(engine()), transform().position(), worldClock(engine()), amplitude, speed);
  transform().setLocalRotation(lean * upright_);
}

}  // namespace fernway
