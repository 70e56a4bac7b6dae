#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "locomotion/player_rig.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/render/overlay.hpp"
#include "platform/tween/tweens.hpp"
#include "platform/xr/headset.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {

// A player rig standing on wide flat ground at the origin, with the headset's simulated device
// at hand. The fader's opening fade is cut short so that the fades a test causes are the only
// ones seen.
class RigFixture : public EngineFixture {
 protected:
  Headset& headset = engine.install<Headset>();
  PhysicsWorld& physics = engine.install<PhysicsWorld>();
  Tweens& tweens = engine.install<Tweens>();
  Overlay& overlay = engine.install<Overlay>();
  BoxCollider& ground = addGround(scene());
  SimulatedHeadset& device = headset.simulated();
  PlayerRig rig = buildPlayerRig(scene());
  VRMovementOculus& core = rig.movement;
  VROculusRotate& rotate = rig.rotation;
  Transform& player = rig.root.transform();
  const Vec3 start = player.position();

  RigFixture() { rig.fader.fadeTime = 0.0f; }

  // Ground whose top face is at y = 0.
  static BoxCollider& addGround(Scene& scene) {
    SceneObject& o = scene.createObject("Ground");
    o.transform().setPosition(Vec3(0.0f, -0.5f, 0.0f));
    BoxCollider& box = o.addComponent<BoxCollider>();
    box.size = Vec3(400.0f, 1.0f, 400.0f);
    box.refresh();
    return box;
  }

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
