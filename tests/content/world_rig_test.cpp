#include <gtest/gtest.h>

#include "content/content.hpp"
#include "content_fixture.hpp"
#include "locomotion/movement_core.hpp"
#include "platform/xr/headset.hpp"

namespace fernway::testing {
namespace {

// The shipped worlds' player rig: it stands on the ground, walks where the hand points and
// snap-turns on a flick.
class WorldRigTest : public ContentFixture {};

TEST_F(WorldRigTest, TheMeadowsRigWalksAndTurns) {
  const auto loaded = loadContent(engine, FERNWAY_SOURCE_DIR "/content");
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_TRUE(engine.loadSceneNow("Meadow"));
  SimulatedHeadset& device = engine.system<Headset>().simulated();
  device.setHeadPose(Vec3(0.0f, 1.6f, 0.0f), Quat(1, 0, 0, 0));
  SceneObject* rig = scene().findWithTag("Player");
  ASSERT_NE(rig, nullptr);
  const Vec3 start = rig->transform().position();
  runFor(1.0);
  auto* movement = rig->getComponentInChildren<VRMovementOculus>();
  ASSERT_NE(movement, nullptr);
  EXPECT_TRUE(movement->canMove);
  EXPECT_EQ(movement->myFade.get(), movement->headRig->object().getComponent<VRFadeScript>());
  EXPECT_NEAR(rig->transform().position().y, start.y, 0.01f);  // standing, not falling

  // The hand trigger grabs and walks nowhere; the teleport hand's stick pushed forward walks.
  device.setAxis(Controller::RightTouch, Axis1D::PrimaryHandTrigger, 1.0f);
  runFor(1.0);
  device.setAxis(Controller::RightTouch, Axis1D::PrimaryHandTrigger, 0.0f);
  EXPECT_NEAR(glm::distance(rig->transform().position(), start), 0.0f, 0.01f);
  device.setAxis(Controller::RightTouch, Axis2D::PrimaryThumbstick, Vec2(0.0f, 1.0f));
  runFor(1.0);
  device.setAxis(Controller::RightTouch, Axis2D::PrimaryThumbstick, Vec2(0.0f));
  EXPECT_GT(rig->transform().position().z, start.z + 1.0f);
  EXPECT_NEAR(rig->transform().position().y, start.y, 0.01f);

  device.setAxis(Controller::LeftTouch, Axis2D::PrimaryThumbstick, Vec2(1.0f, 0.0f));
  runFrames(2);
  EXPECT_NEAR(rig->transform().eulerAngles().y, 45.0f, 1e-3f);
  EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 0u);
}

}  // namespace
}  // namespace fernway::testing
