/*
 * Keeps ambient motion's clock continuous when its scale changes, and falls back to plain game
 * time.
 */
#include "platform/core/world_motion.hpp"

#include <algorithm>
#include <cmath>

namespace fernway {

void WorldMotion::setScale(float scale) {
  if (!std::isfinite(scale)) return;
  scale = std::clamp(scale, 0.0f, 1.0f);
  if (scale == scale_) return;
  const double now = engine_.time().time;
  // Read under the old scale: going from 1 to 0.5 at time 10 stores 10, so time 12 gives 11.
  clockBase_ = clock(now);
  clockSince_ = now;
  scale_ = scale;
}

float worldMotionScale(const Engine& engine) {
  const WorldMotion* motion = engine.findSystem<WorldMotion>();
  return motion ? motion->scale() : 1.0f;
}

double worldClock(const Engine& engine) {
  const WorldMotion* motion = engine.findSystem<WorldMotion>();
  return motion ? motion->clock(engine.time().time) : engine.time().time;
}

}  // namespace fernway
