#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/engine.hpp"
#include "testing/log_check.hpp"

namespace fernway::testing {

// An engine with a fixed seed and an empty live scene, and helpers to run it. An error logged
// that the test did not declare with an ExpectLog fails the test.
class EngineFixture : public ::testing::Test {
 protected:
  // 1/64 s is exact in binary, so timings add up without rounding.
  static constexpr float kDt = 1.0f / 64.0f;

  Engine engine{42};
  LogCheck logCheck{engine.log()};

  Scene& scene() { return engine.scene(); }

  void runFrames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) engine.runFrame(dt);
  }
  // Runs whole frames until at least `seconds` of game time have passed.
  void runFor(double seconds, float dt = kDt) {
    const double end = engine.time().time + seconds;
    while (engine.time().time < end - 1e-9) engine.runFrame(dt);
  }
};

}  // namespace fernway::testing
