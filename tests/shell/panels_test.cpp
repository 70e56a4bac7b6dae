/*
 * Clicks simulated buttons or calls panel methods directly, then reads which scene objects are
 * active. The pause fixture builds a canvas with three pages under it, plus the camera, pointer,
 * movement and fade objects, and attaches the pause component last. Whether the menu is open is
 * read from the canvas, since the pages keep their own flags while it is hidden. The test of the
 * return to the menu steps frame by frame until a condition holds and then compares the elapsed
 * time.
 */
#include <gmock/gmock.h>

#include "platform/audio/audio_system.hpp"
#include "platform/audio/clip_synth.hpp"
#include "platform/render/overlay.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/panels.hpp"
#include "shell_fixture.hpp"

namespace fernway::testing {
namespace {

class PauseTest : public ShellFixture {
 protected:
  Overlay& overlay = engine.install<Overlay>();
  SceneObject& camera = scene().createObject("Camera");
  SceneObject& movement = scene().createObject("Movement");
  SceneObject& pointer = scene().createObject("Pointer");
  // Members are initialised in the order they are declared, so the canvas must stay above the
  // pages that take its transform as their parent.
  SceneObject& canvas = scene().createObject("Canvas");
  SceneObject& pausePage = scene().createObject("Pause", &canvas.transform());
  SceneObject& settingsPage = scene().createObject("Settings", &canvas.transform());
  SceneObject& controlsPage = scene().createObject("Controls", &canvas.transform());
  SceneObject& fade = scene().createObject("Fade");
  SceneObject& holder = scene().createObject("PauseHolder");
  KOVA_UI_Pause* pause = nullptr;

  PauseTest() {
    camera.setTag("MainCamera");
    camera.transform().setPosition(Vec3(0.0f, 1.6f, 0.0f));
    fade.addComponent<ScreenFade>();
    // These two pages start off while the pause page keeps its own flag on, so opening the canvas
    // shows the pause page alone.
    settingsPage.setActive(false);
    controlsPage.setActive(false);
    // Set up before it is attached, since it hides its canvas at creation.
    auto p = std::make_unique<KOVA_UI_Pause>();
    {
      p->canvas = canvas.transform();
      p->pauseMenu = pausePage.transform();
      p->settingsMenu = settingsPage.transform();
      p->controlsMenu = controlsPage.transform();
      p->pointer = pointer;
      p->playerMovement = movement;
      p->pauseButton = Button::Two;
      p->pauseButton2 = Button::Start;
    }
    // The pointer is taken before the move, because p gives up the component when it is attached.
    pause = p.get();
    holder.attach(std::move(p));
  }
  bool open() const { return canvas.activeInHierarchy(); }
};

TEST_F(PauseTest, StartsClosedWithMovementOn) {
  EXPECT_FALSE(open());
  EXPECT_FALSE(pointer.activeSelf());
  EXPECT_TRUE(movement.activeSelf());
}

TEST_F(PauseTest, AReleaseOpensItWithThePointerAndWithoutMovementAndTheNextClosesIt) {
  click(Button::Two);
  EXPECT_TRUE(open());
  EXPECT_TRUE(pointer.activeSelf());
  EXPECT_FALSE(movement.activeSelf());
  // The other button closes what the first one opened, so both drive the same toggle.
  click(Button::Start);
  EXPECT_FALSE(open());
  EXPECT_FALSE(pointer.activeSelf());
  EXPECT_TRUE(movement.activeSelf());
}

TEST_F(PauseTest, OpensAlongATurnedAndPitchedGazeWithZeroRoll) {
  camera.transform().setRotation(fromEuler(Vec3(20.0f, 90.0f, 15.0f)));  // pitched down, turned right, rolled
  click(Button::Two);
  // Roll turns the camera about its own forward axis and leaves that axis where it was. The gaze
  // built without roll therefore matches the camera's forward, and the canvas must lie 1.3 along
  // it from the camera.
  const Vec3 gaze = fromEuler(Vec3(20.0f, 90.0f, 0.0f)) * kForward;
  const Vec3 expected = Vec3(0.0f, 1.6f, 0.0f) + glm::normalize(camera.transform().forward()) * 1.3f;
  EXPECT_NEAR(glm::distance(canvas.transform().position(), expected), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(glm::normalize(canvas.transform().position() - Vec3(0.0f, 1.6f, 0.0f)), gaze), 0.0f, 1e-4f);
  const Vec3 euler = toEuler(canvas.transform().rotation());
  // deltaAngle compares around the circle, so a result such as 359.9999 still counts as close to
  // 0.
  EXPECT_NEAR(deltaAngle(euler.x, 20.0f), 0.0f, 1e-3f);
  EXPECT_NEAR(deltaAngle(euler.y, 90.0f), 0.0f, 1e-3f);
  EXPECT_NEAR(deltaAngle(euler.z, 0.0f), 0.0f, 1e-3f);
}

TEST_F(PauseTest, ReopeningShowsThePausePageNotTheSettingsPage) {
  click(Button::Two);
  pause->Settings(true);
  EXPECT_TRUE(settingsPage.activeInHierarchy());
  EXPECT_FALSE(pausePage.activeInHierarchy());
  // The first click closes the menu with the settings page showing and the second opens it again.
  click(Button::Two);
  click(Button::Two);
  EXPECT_TRUE(pausePage.activeInHierarchy());
  // The page's own flag is checked here, which is stricter than checking that it can't be seen.
  EXPECT_FALSE(settingsPage.activeSelf());
}

TEST_F(PauseTest, AButtonNamedTwiceTogglesTwiceInOneFrame) {
  // Both fields now name one button, so a single release opens the menu and closes it again within
  // the same frame.
  pause->pauseButton2 = Button::Two;
  click(Button::Two);
  EXPECT_FALSE(open());
}

TEST_F(PauseTest, ReturningHidesAtOnceFadesAfterATenthAndLoadsTheMenuAfterTwoSeconds) {
  bool menuBuilt = false;
  // The scene builder only raises a flag, which makes the moment of loading visible to the loop
  // below.
  engine.sceneList().add("Menu", [&](Scene&) -> Result<void> {
    menuBuilt = true;
    return {};
  });
  KOVA_UI_Save& save = holder.addComponent<KOVA_UI_Save>();
  save.SceneName = "Menu";
  save.fadeObject = fade;
  click(Button::Two);
  ScreenFade* screenFade = fade.getComponent<ScreenFade>();
  const double pressed = engine.time().time;
  save.LoadMenu();
  EXPECT_FALSE(open());
  EXPECT_FALSE(movement.activeSelf()) << "pointer and movement are left as they are";
  while (!screenFade->fading()) engine.runFrame(kDt);
  // The loop stops after the frame in which the fade first shows, so one frame is taken off the
  // elapsed time and one frame of slack is allowed around 0.1 s.
  EXPECT_NEAR(engine.time().time - kDt - pressed, 0.1, kDt + 1e-9);
  while (!menuBuilt && engine.time().time < pressed + 5.0) engine.runFrame(kDt);
  // The loop above gives up 5 s after the press, so a menu that never loads fails here instead of
  // hanging the test.
  ASSERT_TRUE(menuBuilt);
  EXPECT_NEAR(engine.time().time - kDt - pressed, 2.0, kDt + 1e-9);
}

TEST_F(ShellFixture, TheHelpPanelFlipsOnEachRelease) {
  SceneObject& help = scene().createObject("Help");
  help.setActive(false);
  KOVA_UI_MainMenuHelp& menuHelp = scene().createObject("HelpHolder").addComponent<KOVA_UI_MainMenuHelp>();
  // Here the panel is assigned after the component was added, unlike the pause canvas, which is
  // needed at creation.
  menuHelp.menuHelp = help.transform();
  menuHelp.pauseButton = Button::One;
  click(Button::One);
  EXPECT_TRUE(help.activeSelf());
  click(Button::One);
  EXPECT_FALSE(help.activeSelf());
}

TEST_F(ShellFixture, HoverAndClickEachPlayTheirClipOverWhatPlays) {
  engine.install<AudioSystem>();
  SceneObject& o = scene().createObject("UiSounds");
  AudioSource& source = o.addComponent<AudioSource>();
  KOVA_UI_SoundFX& fx = o.addComponent<KOVA_UI_SoundFX>();
  fx.SoundsSourceUI = source;
  fx.hover = makeTone("Hover", 880.0f, 0.5f, 0.1f);
  fx.click = makeTone("Click", 440.0f, 0.5f, 0.1f);
  fx.OnHover();
  fx.OnClick();
  fx.OnHover();
  // No frame runs between the calls, so no clip has had time to end. The repeated hover counts on
  // its own, giving 3 instead of 2.
  EXPECT_EQ(source.oneShotsPlaying(), 3u);
}

}  // namespace
}  // namespace fernway::testing
