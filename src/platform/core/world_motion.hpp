#pragma once

#include "platform/core/engine.hpp"

namespace fernway {

// How lively the world itself moves, apart from the player: one scale that everything ambient
// reads (the sway of plants and water, drifting clouds, flying birds, falling rain), and whether
// effects tied to the camera (the lens flare) are drawn. 1 is the world as authored; the
// reduced-motion setting lowers it for people who feel motion at the edge of their view.
class WorldMotion : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::WorldMotion;
  // The scale of reduced motion: speeds and sizes of ambient motion at about a third.
  static constexpr float kReduced = 0.35f;

  explicit WorldMotion(Engine& engine) : engine_(engine) {}

  float scale() const { return scale_; }
  bool cameraEffects() const { return scale_ >= 1.0f; }
  // From now on; the world clock goes on from where it is, so nothing jumps.
  void setScale(float scale);

  // The clock ambient motion runs on: game time while the scale is 1 (exactly), slower below it.
  double clock(double gameTime) const { return clockBase_ + (gameTime - clockSince_) * scale_; }

 private:
  Engine& engine_;
  float scale_ = 1.0f;
  double clockBase_ = 0.0, clockSince_ = 0.0;
};

// The engine's world-motion scale; 1 where the service is not installed (small test engines).
float worldMotionScale(const Engine& engine);
// The world clock at this frame's game time; the game time itself without the service.
double worldClock(const Engine& engine);

}  // namespace fernway
