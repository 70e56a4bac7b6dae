/*
 * Drives a whole player rig through engine frames and checks that it walks, turns, stands still
 * and has its parts linked. Two tests use the rig the fixture builds in the running scene. The
 * third builds its own inside a scene's load function, so it looks the components up once that
 * scene is loaded.
 */
#include "locomotion/player_rig.hpp"

#include <gtest/gtest.h>

#include "rig_fixture.hpp"

namespace fernway::testing {
namespace {

class PlayerRigTest : public RigFixture {};

TEST_F(PlayerRigTest, WalksAndTurnsWithTheControllers) {
  startUp();
  EXPECT_EQ(rig.root.tag(), "Player");
  EXPECT_EQ(scene().findWithTag("MainCamera"), &rig.cameraRig.centerEyeAnchor->object());
  device.setAxis(Controller::RightTouch, Axis1D::PrimaryHandTrigger, 1.0f);
  runFor(1.0);
  EXPECT_GT(player.position().z, 1.0f);
  device.setAxis(Controller::RightTouch, Axis1D::PrimaryHandTrigger, 0.0f);
  flick(Controller::LeftTouch, 0.9f);
  expectYaw(yaw(), 45.0f);
}

TEST_F(PlayerRigTest, StandsWhereItIsPlacedWithoutCreepingUp) {
  startUp();
  runFor(3.0);
  EXPECT_GE(player.position().y, start.y - 1e-5f);
  // The upper bound allows one step of lift at 0.075 per second. A steady creep at that rate would
  // reach 0.225 after the 3 s and fail.
  EXPECT_LE(player.position().y, start.y + 0.075f * kDt + 1e-5f);
  EXPECT_EQ(player.position().x, 0.0f);
  EXPECT_EQ(player.position().z, 0.0f);
}

TEST_F(PlayerRigTest, BuildsInASceneThatIsNotLiveYet) {
  engine.sceneList().add("World", [](Scene& s) -> Result<void> {
    buildPlayerRig(s, {.position = Vec3(2.0f, 0.0f, 0.0f), .yaw = 90.0f});
    return {};
  });
  ASSERT_TRUE(engine.loadSceneNow("World"));
  runFrames(2);
  auto* movement = scene().findFirst<VRMovementOculus>();
  ASSERT_NE(movement, nullptr);
  EXPECT_TRUE(movement->canMove);
  EXPECT_EQ(movement->myFade.get(), movement->headRig->object().getComponent<VRFadeScript>());
  EXPECT_EQ(movement->headRig->object().getComponents<VRFadeScript>().size(), 1u);
  expectYaw(movement->transform().eulerAngles().y, 90.0f);
}

}  // namespace
}  // namespace fernway::testing
