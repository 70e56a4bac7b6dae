#pragma once

#include <cstdint>

namespace fernway {

// The engine's clocks. Game time is kept in double precision so that long runs keep exact timings.
struct Time {
  float deltaTime = 0.0f;           // this frame's scaled time; the fixed step inside physics steps
  double time = 0.0;                // game time (scaled) at the start of this frame
  float fixedDeltaTime = 0.02f;     // the physics step length
  double timeSinceSceneLoad = 0.0;  // game time since the current scene was loaded
  double realtimeSinceStartup = 0.0;
  float realDeltaTime = 0.0f;  // this frame's unscaled time
  float timeScale = 1.0f;
  std::uint64_t frameCount = 0;
  int maxStepsPerFrame = 8;
  bool inPhysicsStep = false;
};

}  // namespace fernway
