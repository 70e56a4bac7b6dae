/*
 * Feeds hand-made SDL events to DesktopControls and checks what the headset, the engine's keyboard
 * and the help text report afterwards. An event goes in through handle(), apply() passes the
 * collected input on, and a frame of the engine makes it readable, so the tests keep that order
 * before they query a button. The fixture's engine, headset and controls are shared by the helpers
 * and built for a Rift; the last test builds its own set for a Go.
 */
#include <gmock/gmock.h>

#include "app/desktop/desktop_controls.hpp"
#include "app/desktop/sdl_events.hpp"
#include "platform/ui/world_button.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

// A motion that leaves the cursor in the middle of the default 1280×720 window.
SDL_Event motion(int dx, int dy) {
  // Only the relative part varies, so a drag can turn the head without also moving the cursor the
  // hand aims through.
  return mouseMotion({640.0f, 360.0f}, {static_cast<float>(dx), static_cast<float>(dy)});
}

class DesktopControlsTest : public EngineFixture {
 protected:
  // Members are initialised in declaration order, so the headset is installed before the controls
  // are built on the engine.
  Headset& headset = engine.install<Headset>();
  desktop::DesktopControls controls{engine, eHMD::Rift};

  // Gives each event a frame of its own. getDown() and getUp() asked right after it therefore
  // speak of the frame that event took effect in.
  void send(const SDL_Event& e) {
    controls.handle(e);
    controls.apply();
    engine.runFrame(kDt);
  }
};

// No event is handled and apply() is not called: building the controls and running one frame is
// enough.
TEST_F(DesktopControlsTest, BothTouchControllersAreConnected) {
  engine.runFrame(kDt);
  EXPECT_EQ(headset.connectedControllers(), Controller::Touch);
}

TEST_F(DesktopControlsTest, LeftMouseIsTheIndexTriggerOfTheHandTheMouseDrives) {
  send(mouseButton(SDL_BUTTON_LEFT, true));
  EXPECT_TRUE(headset.getDown(Button::PrimaryIndexTrigger, Controller::RightTouch));
  EXPECT_FALSE(headset.get(Button::PrimaryIndexTrigger, Controller::LeftTouch));
  send(mouseButton(SDL_BUTTON_LEFT, false));
  EXPECT_TRUE(headset.getUp(Button::PrimaryIndexTrigger, Controller::RightTouch));
  // The trigger was released first, so the right hand has nothing held when the mouse changes
  // sides.
  send(key(SDL_SCANCODE_H, true));  // the mouse now drives the left hand
  send(mouseButton(SDL_BUTTON_LEFT, true));
  EXPECT_TRUE(headset.get(Button::PrimaryIndexTrigger, Controller::LeftTouch));
  EXPECT_FALSE(headset.get(Button::PrimaryIndexTrigger, Controller::RightTouch));
}

struct KeyCase {
  SDL_Scancode key;
  Controller controller;
  Button button;
};

// Both events arrive before a single apply(). The press must come out in that frame and the
// release must wait for the next one; if the two cancelled out, a quick click would be lost.
TEST_F(DesktopControlsTest, AClickWithinOneFrameIsStillSeenAsAPressThenARelease) {
  controls.handle(mouseButton(SDL_BUTTON_LEFT, true));
  controls.handle(mouseButton(SDL_BUTTON_LEFT, false));
  controls.apply();
  engine.runFrame(kDt);
  EXPECT_TRUE(headset.getDown(Button::PrimaryIndexTrigger, Controller::RightTouch));
  // No new event came in: this apply() delivers the release kept back from the frame before.
  controls.apply();
  engine.runFrame(kDt);
  EXPECT_TRUE(headset.getUp(Button::PrimaryIndexTrigger, Controller::RightTouch));
}

// The same one-frame delay of the release, this time for the engine's keyboard instead of a
// controller button.
TEST_F(DesktopControlsTest, AKeyTappedWithinOneFrameReachesTheKeyboard) {
  controls.handle(key(SDL_SCANCODE_P, true));
  controls.handle(key(SDL_SCANCODE_P, false));
  controls.apply();
  engine.runFrame(kDt);
  EXPECT_TRUE(engine.keyboard().getKeyDown(Key::P));
  controls.apply();
  engine.runFrame(kDt);
  EXPECT_TRUE(engine.keyboard().getKeyUp(Key::P));
}

TEST_F(DesktopControlsTest, KeysDriveTheControllersButtons) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_1, Controller::RightTouch, Button::One},
      {SDL_SCANCODE_2, Controller::RightTouch, Button::Two},
      {SDL_SCANCODE_G, Controller::RightTouch, Button::PrimaryHandTrigger},
      {SDL_SCANCODE_SPACE, Controller::RightTouch, Button::PrimaryThumbstick},
      {SDL_SCANCODE_E, Controller::LeftTouch, Button::PrimaryIndexTrigger},
      {SDL_SCANCODE_Q, Controller::LeftTouch, Button::PrimaryHandTrigger},
      {SDL_SCANCODE_3, Controller::LeftTouch, Button::One},
  };
  // Each key is released before the next row, so no row depends on another; the key's name marks
  // the row that failed.
  for (const KeyCase& c : cases) {
    send(key(c.key, true));
    EXPECT_TRUE(headset.get(c.button, c.controller)) << SDL_GetScancodeName(c.key);
    send(key(c.key, false));
    EXPECT_FALSE(headset.get(c.button, c.controller)) << SDL_GetScancodeName(c.key);
  }
}

TEST_F(DesktopControlsTest, KeysAlsoReachTheEngineKeyboard) {
  send(key(SDL_SCANCODE_P, true));
  EXPECT_TRUE(engine.keyboard().getKeyDown(Key::P));
}

TEST_F(DesktopControlsTest, WasdMovesTheThumbstickOfTheDrivenHand) {
  send(key(SDL_SCANCODE_W, true));
  EXPECT_EQ(headset.axis(Axis2D::PrimaryThumbstick, Controller::RightTouch), Vec2(0, 1));
  // W is still held, so the two keys add up: (0, 1) and (-1, 0) give (-1, 1), which is not scaled
  // back to length 1.
  send(key(SDL_SCANCODE_A, true));
  EXPECT_EQ(headset.axis(Axis2D::PrimaryThumbstick, Controller::RightTouch), Vec2(-1, 1));
}

TEST_F(DesktopControlsTest, DraggingWithTheRightButtonTurnsTheHeadAndTheDrivenHandAimsWithIt) {
  send(motion(200, 0));  // without the button: no turn
  EXPECT_NEAR(toEuler(headset.state().headRotation).y, 0.0f, 1e-3f);
  send(mouseButton(SDL_BUTTON_RIGHT, true));
  // 360 pixels × 0.25 = 90 degrees. The 200 pixels moved before the button went down would have
  // added 50 if they had counted.
  send(motion(360, 0));  // 0.25 degrees a pixel
  EXPECT_NEAR(toEuler(headset.state().headRotation).y, 90.0f, 1e-3f);
  // With the cursor in the middle and nothing in view, the hand aims at the point ahead of the
  // eyes as far as a pointer reaches.
  const ControllerState& hand = headset.state().controllers[1];
  const Vec3 aimed = headset.state().headPosition + headset.state().headRotation * Vec3(0, 0, WorldPointer::kReach);
  // The hand is not at the eyes, so its direction is taken from its own position to the aimed
  // point. The dot product of two unit vectors is 1 when they agree.
  EXPECT_NEAR(glm::dot(hand.rotation * kForward, glm::normalize(aimed - hand.position)), 1.0f, 1e-5f);
  EXPECT_NEAR(headset.state().headPosition.y, 1.6f, 1e-6f);
}

// The controls may pass on only what changed on the desktop. If apply() rewrote every button each
// frame, the second motion would clear the button the script pressed.
TEST_F(DesktopControlsTest, WhatAScriptSetStaysUntilTheUserChangesIt) {
  send(motion(1, 1));
  headset.simulated().setButton(Controller::RightTouch, Button::One, true);
  send(motion(1, 1));  // no desktop change: the script's press holds
  EXPECT_TRUE(headset.get(Button::One, Controller::RightTouch));
  send(key(SDL_SCANCODE_1, true));
  send(key(SDL_SCANCODE_1, false));  // the user's release wins
  EXPECT_FALSE(headset.get(Button::One, Controller::RightTouch));
}

TEST_F(DesktopControlsTest, F1TogglesTheKeyMap) {
  EXPECT_FALSE(controls.helpShown());
  send(key(SDL_SCANCODE_F1, true));
  EXPECT_TRUE(controls.helpShown());
  EXPECT_THAT(controls.helpText(), ::testing::HasSubstr("index trigger"));
  // The release must leave the help as it is; only the next press hides it again.
  send(key(SDL_SCANCODE_F1, false));
  send(key(SDL_SCANCODE_F1, true));
  EXPECT_FALSE(controls.helpShown());
}

TEST_F(DesktopControlsTest, ClosingTheWindowEndsTheRun) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(controls.handle(quit));
  // The answer belongs to the event, not to the controls: after a quit, an ordinary event still
  // returns true.
  EXPECT_TRUE(controls.handle(motion(1, 1)));
}

TEST(DesktopControlsGoTest, TheGoHeadsetMapsTheOneTouchpadController) {
  Engine engine;
  LogCheck check(engine.log());
  engine.resetScene();
  Headset& headset = engine.install<Headset>();
  desktop::DesktopControls controls(engine, eHMD::Go);
  controls.handle(key(SDL_SCANCODE_T, true));
  controls.handle(key(SDL_SCANCODE_W, true));
  controls.apply();
  engine.runFrame(0.02f);
  EXPECT_EQ(headset.connectedControllers(), Controller::RightPad);
  EXPECT_TRUE(headset.get(Button::PrimaryTouchpad, Controller::RightPad));
  EXPECT_EQ(headset.axis(Axis2D::PrimaryTouchpad, Controller::RightPad), Vec2(0, 1));
  // T is still down, so the touchpad press has to move to the left hand together with the
  // controller.
  controls.handle(key(SDL_SCANCODE_H, true));  // held in the left hand now
  controls.apply();
  engine.runFrame(0.02f);
  EXPECT_EQ(headset.connectedControllers(), Controller::LeftPad);
  EXPECT_TRUE(headset.get(Button::PrimaryTouchpad, Controller::LeftPad));
}

}  // namespace
}  // namespace fernway::testing
