/*
 * Follows a stored choice of hand into a toggle and two movement cores, and also checks the
 * manager's time events, recentring and render quality. The choice is kept in the preferences
 * under one key, read during the first frame and rewritten by ToggleMovement, with the two cores
 * on opposite hands. A test that needs a stored value writes it before that frame. After place has
 * added and wired the manager, a frame must run before the hands are read.
 */
#include <gmock/gmock.h>

#include "shell/player_manager.hpp"
#include "shell_fixture.hpp"

namespace fernway::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

class PlayerManagerTest : public ShellFixture {
 protected:
  SceneObject& panel = scene().createObject("Settings");
  Toggle& toggle = panel.addComponent<Toggle>();
  // The cores only carry their hands here; their own frame work is not under test.
  VRMovementOculus& teleport = disabledCore("Teleport");
  VRMovementOculus& strafe = disabledCore("Strafe");
  FernwayPlayerManager* manager = nullptr;
  int toggleNotices = 0;

  // Called while the members above are being initialised, so it may rely only on the base class
  // and not on members declared later.
  VRMovementOculus& disabledCore(const char* name) {
    VRMovementOculus& core = scene().createObject(name).addComponent<VRMovementOculus>();
    core.setEnabled(false);
    return core;
  }
  void place() {
    // The counter is attached before the manager exists, so notices raised during start-up are
    // counted too.
    toggle.onValueChanged.addListener([this](bool) { ++toggleNotices; });
    SceneObject& o = scene().createObject("PlayerManager");
    manager = &o.addComponent<FernwayPlayerManager>();
    manager->myToggle = toggle;
    manager->TeleportController = teleport;
    manager->StrafeModule = strafe;
  }
};

TEST_F(PlayerManagerTest, FirstStartWritesRightAndPutsTheTeleportOnTheRightHand) {
  place();
  runFrames(1);
  EXPECT_EQ(prefs.getString("Movement"), "Right");
  EXPECT_FALSE(toggle.isOn);
  EXPECT_EQ(teleport.ControlsOn, eControllerType::Right);
  EXPECT_EQ(strafe.ControlsOn, eControllerType::Left);
  // The whole key list is compared, so a first start that stored anything besides the hand would
  // fail.
  EXPECT_EQ(prefs.keys(), std::vector<std::string>{"Movement"});
}

TEST_F(PlayerManagerTest, AStoredLeftPutsTheTeleportOnTheLeftHand) {
  prefs.setString("Movement", "Left");
  place();
  runFrames(1);
  EXPECT_TRUE(toggle.isOn);
  // The toggle starts off, so loading Left changes it once and sends one notice.
  EXPECT_EQ(toggleNotices, 1);
  EXPECT_EQ(teleport.ControlsOn, eControllerType::Left);
  EXPECT_EQ(strafe.ControlsOn, eControllerType::Right);
}

TEST_F(PlayerManagerTest, AnUnknownStoredValueChangesNothing) {
  prefs.setString("Movement", "Both");
  place();
  runFrames(1);
  EXPECT_EQ(prefs.getString("Movement"), "Both");
  // The test never sets the cores, so Both is simply the value they came with.
  EXPECT_EQ(teleport.ControlsOn, eControllerType::Both);
  EXPECT_EQ(strafe.ControlsOn, eControllerType::Both);
}

TEST_F(PlayerManagerTest, TheToggleFlipsTheHandsFromTheTeleportCoresOwnHand) {
  place();
  runFrames(1);
  // Starting from Right, the first call gives Left and the second gives Right again. Preference,
  // toggle and cores must move together each time.
  manager->ToggleMovement();
  EXPECT_EQ(prefs.getString("Movement"), "Left");
  EXPECT_TRUE(toggle.isOn);
  EXPECT_EQ(teleport.ControlsOn, eControllerType::Left);
  manager->ToggleMovement();
  EXPECT_EQ(prefs.getString("Movement"), "Right");
  EXPECT_FALSE(toggle.isOn);
  EXPECT_EQ(strafe.ControlsOn, eControllerType::Left);
}

TEST_F(PlayerManagerTest, TheToggleIsIgnoredWhileItsPanelIsClosed) {
  place();
  runFrames(1);
  const std::size_t written = prefs.pendingChanges();
  panel.setActive(false);
  manager->ToggleMovement();
  EXPECT_EQ(prefs.getString("Movement"), "Right");
  EXPECT_EQ(teleport.ControlsOn, eControllerType::Right);
  // The write count catches a store of the same value, which comparing the string alone would
  // miss.
  EXPECT_EQ(prefs.pendingChanges(), written);
}

// Bound to the toggle's notice, as in the scenes: the notice from LoadHand must not flip the hand.
TEST_F(PlayerManagerTest, TheStartUpNoticeOfTheBoundToggleKeepsTheStoredHand) {
  prefs.setString("Movement", "Left");
  place();
  // Loading Left turns the toggle on, and that notice calls ToggleMovement. If the call flipped
  // the hand, Right would end up stored.
  toggle.onValueChanged.addListener([this](bool) { manager->ToggleMovement(); });
  runFrames(1);
  EXPECT_EQ(prefs.getString("Movement"), "Left");
  EXPECT_EQ(teleport.ControlsOn, eControllerType::Left);
}

TEST_F(PlayerManagerTest, ATimeEventGoesOutEvery15SecondsAndOneAtTheEnd) {
  place();
  // This value is reported by the closing event and must still be 4.5 after the 15 s have passed.
  manager->timeStart2 = 4.5f;
  int frames = 0;
  // The limit of 800 frames, or 16 s, ends the loop if no event is sent.
  while (analytics.sent().empty() && frames < 800) {
    runFrames(1, 0.02f);
    ++frames;
  }
  // 750 frames of 0.02 s make 15 s; the float sum may fall a hair short and take one more.
  EXPECT_GE(frames, 750);
  EXPECT_LE(frames, 751);
  ASSERT_EQ(analytics.sent().size(), 1u);
  EXPECT_EQ(analytics.sent()[0].name, "Level3");
  ASSERT_EQ(analytics.sent()[0].parameters.size(), 1u);
  EXPECT_EQ(analytics.sent()[0].parameters[0].first, "TimeSpent");
  EXPECT_GE(analytics.sent()[0].parameters[0].second, 15.0f);
  // The event goes out on the first frame at or past 15 s, so the reported time may overshoot by
  // up to one step of 0.02 s, plus a little for rounding.
  EXPECT_LE(analytics.sent()[0].parameters[0].second, 15.02f + 1e-4f);
  // The timer must have restarted, so it holds no more than about one frame.
  EXPECT_LT(manager->timeStart, 0.021f);
  engine.destroy(manager->object());
  // The closing event is looked for only after this frame, which gives the removal time to finish.
  runFrames(1, 0.02f);
  ASSERT_EQ(analytics.sent().size(), 2u);
  EXPECT_EQ(analytics.sent()[1].name, "TLevel3");
  EXPECT_THAT(analytics.sent()[1].parameters, ElementsAre(Pair("TimeSpent", 4.5f)));
}

TEST_F(PlayerManagerTest, ThumbstickClicksOnBothHandsInOneFrameRecentreOnce) {
  place();
  runFrames(1);
  device.setButton(Controller::LeftTouch, Button::PrimaryThumbstick, true);
  device.setButton(Controller::RightTouch, Button::PrimaryThumbstick, true);
  // The buttons stay down for a second frame, so the count of one also shows that holding them
  // does not recentre again.
  runFrames(2);
  EXPECT_EQ(headset.trackingRecenterCount(), 1);
}

TEST_F(PlayerManagerTest, RenderQualityIsSetAtCreation) {
  headset.setEyeTextureResolutionScale(0.7f);
  headset.setFoveationLevel(FoveationLevel::High);
  // This manager has no toggle or cores and no frame is run, so the quality must be set without
  // either.
  scene().createObject("Quality").addComponent<FernwayPlayerManager>();
  EXPECT_EQ(headset.eyeTextureResolutionScale(), 1.0f);
  EXPECT_EQ(headset.foveationLevel(), FoveationLevel::Low);
}

}  // namespace
}  // namespace fernway::testing
