// The comfort vignette narrows the view for what carries or turns the rig smoothly, and for
// nothing else: not a teleport, a snap turn or the head's own motion.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "locomotion/comfort_vignette.hpp"
#include "rig_fixture.hpp"

namespace fernway::testing {
namespace {

class ComfortVignetteTest : public RigFixture {
 protected:
  Vignette& view = rig.cameraRig.centerEyeAnchor->object().addComponent<Vignette>();
  ComfortVignette& comfort = addComfort();

  ComfortVignette& addComfort() {
    ComfortVignette& c = rig.root.addComponent<ComfortVignette>();
    c.body = rig.body;
    c.view = view;
    return c;
  }
  float heading() const {
    const Vec3 f = player.forward();
    return std::atan2(f.x, f.z) * 57.29578f;
  }
  void walk(float trigger) { device.setAxis(Controller::LeftTouch, Axis1D::PrimaryHandTrigger, trigger); }
  void turnStick(float x) { device.setAxis(Controller::LeftTouch, Axis2D::PrimaryThumbstick, Vec2(x, 0.0f)); }
};

TEST_F(ComfortVignetteTest, WalkingClosesTheViewInEasedAndOpensItAgainWhenItStops) {
  startUp();
  walk(1.0f);
  runFor(0.25);
  EXPECT_GT(view.amount, 0.0f);
  EXPECT_LT(view.amount, 0.3f) << "it eases in with the speed, it does not jump";
  runFor(2.0);
  EXPECT_FLOAT_EQ(view.amount, 1.0f) << "at full walking speed the view is narrowest";
  EXPECT_FLOAT_EQ(view.clearRadius, comfort.lowClearRadius);

  walk(0.0f);
  runFrames(3);
  EXPECT_GT(view.amount, 0.8f) << "it eases out";
  runFor(comfort.easeTime + 0.05);
  EXPECT_FLOAT_EQ(view.amount, 0.0f);
}

TEST_F(ComfortVignetteTest, NothingButGlidingAndSmoothTurningNarrowsIt) {
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"a teleport", [&] { player.setPosition(player.position() + Vec3(0.0f, 0.0f, 6.0f)); }},
      {"a snap turn", [&] { flick(Controller::LeftTouch, 1.0f); }},
      {"the head walking about in the room",
       [&] { device.setHeadPose(Vec3(0.5f, 1.6f, 0.8f), angleAxis(40.0f, kUp)); }},
  };
  startUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) {
      c.act();
      runFrames(4);
      EXPECT_FLOAT_EQ(view.amount, 0.0f);
      EXPECT_FLOAT_EQ(comfort.motion(), 0.0f);
    }
  }
}

TEST_F(ComfortVignetteTest, ASmoothTurnShowsTheHorizonAsItStoodBeforeTheTurn) {
  rotate.RotationMode = eRotationMode::SlowStick;
  startUp();
  runFrames(2);
  const float before = heading();
  turnStick(1.0f);
  runFor(1.0);
  EXPECT_GT(view.amount, 0.5f);
  EXPECT_TRUE(view.stillHorizon);
  // The still turn carries the rig's forward as it is now back to its forward before the turn,
  // a frame late (a frame's turn lands after the frame updates).
  const Vec3 was = view.stillTurn * player.forward();
  EXPECT_NEAR(deltaAngle(before, std::atan2(was.x, was.z) * 57.29578f), 0.0f, 0.8f);
  EXPECT_GT(std::abs(deltaAngle(before, heading())), 40.0f);

  // A snap while the view is still closed moves the still horizon with the world.
  turnStick(0.0f);
  runFrames(1);
  const float stopped = heading();
  rotate.RotateByDegrees(45.0f);
  runFrames(2);
  ASSERT_GT(view.amount, 0.0f);
  const Vec3 after = view.stillTurn * player.forward();
  EXPECT_NEAR(deltaAngle(before + 45.0f, std::atan2(after.x, after.z) * 57.29578f), 0.0f, 1.5f);
  EXPECT_NEAR(deltaAngle(stopped + 45.0f, heading()), 0.0f, 1.5f);
}

TEST_F(ComfortVignetteTest, StrengthOffDrawsNothingAndHighClosesFurther) {
  startUp();
  comfort.strength = VignetteStrength::Off;
  walk(1.0f);
  runFor(2.0);
  EXPECT_FLOAT_EQ(comfort.motion(), 1.0f);
  EXPECT_FLOAT_EQ(view.amount, 0.0f);
  comfort.strength = VignetteStrength::High;
  runFrames(1);
  EXPECT_FLOAT_EQ(view.amount, 1.0f);
  EXPECT_LT(view.clearRadius, comfort.lowClearRadius);
}

TEST_F(ComfortVignetteTest, WithoutABodyItSaysSoOnceAndTurnsItselfOff) {
  ExpectLog notSet(engine, LogLevel::Error, "body (the rig's character controller) is not set");
  comfort.body = {};
  runFrames(3);
  EXPECT_FALSE(comfort.enabled());
  EXPECT_EQ(notSet.matched(), 1u);
  EXPECT_FLOAT_EQ(view.amount, 0.0f);
}

}  // namespace
}  // namespace fernway::testing
