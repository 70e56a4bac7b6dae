#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "locomotion/player_rig.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/xr/headset.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {

// A player rig standing at the origin, with the headset's simulated device at hand. The
// fader's opening fade is cut short so that the fades a test causes are the only ones seen.
class RigFixture : public EngineFixture {
 protected:
  Headset& headset = engine.system<Headset>();
  SimulatedHeadset& device = headset.simulated();
  PlayerRig rig = buildPlayerRig(scene());
  VRMovementOculus& core = rig.movement;
  VROculusRotate& rotate = rig.rotation;
  Transform& player = rig.root.transform();

  RigFixture() { rig.fader.fadeTime = 0.0f; }

  // The two frames of the start-up sequence, after which the rig can move.
  void startUp() {
    runFrames(2);
    ASSERT_TRUE(core.canMove);
  }
  float yaw() const { return player.eulerAngles().y; }
  // A flick of the primary thumbstick: pushed for one frame, released for one.
  void flick(Controller controller, float x) {
    device.setAxis(controller, Axis2D::PrimaryThumbstick, Vec2(x, 0.0f));
    runFrames(1);
    device.setAxis(controller, Axis2D::PrimaryThumbstick, Vec2(0.0f));
    runFrames(1);
  }
};

inline void expectYaw(float actual, float expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(deltaAngle(expected, actual), 0.0f, tolerance) << "yaw " << actual << ", expected " << expected;
}

}  // namespace fernway::testing
