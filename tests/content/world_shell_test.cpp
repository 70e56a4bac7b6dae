/*
 * Runs the authored Meadow scene with its menu and settings, and looks objects up by their scene
 * paths, so renaming one in the content breaks these tests. Preferences are stored before load
 * where a test depends on them, because the scene is expected to show them from its start.
 */
#include <gtest/gtest.h>

#include "content/content.hpp"
#include "content_fixture.hpp"
#include "locomotion/movement_core.hpp"
#include "platform/services/preferences.hpp"
#include "platform/ui/controls.hpp"
#include "platform/xr/headset.hpp"

namespace fernway::testing {
namespace {

// The shipped meadow's shell: the pause menu and its settings page, wired to the stored
// preferences and the movement cores.
class WorldShellTest : public ContentFixture {
 protected:
  // Returns void because the ASSERT macros leave the function with a plain return.
  void load() {
    const auto loaded = loadContent(engine, FERNWAY_SOURCE_DIR "/content");
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_TRUE(engine.loadSceneNow("Meadow"));
    runFrames(2);
  }
  // Gives null for a missing object as well as a missing component, so callers assert the result
  // before using it.
  template <class C>
  C* find(const char* path) {
    SceneObject* o = scene().findPath(path);
    return o ? o->getComponent<C>() : nullptr;
  }
};

TEST_F(WorldShellTest, TheStoredValuesShowOnTheSettingsPageAndTheHandsFollowThem) {
  Preferences& prefs = engine.system<Preferences>();
  prefs.setFloat("music-volume", 0.6f);
  prefs.setString("Movement", "Left");
  prefs.setInt("lotus", 1);
  load();
  Slider* music = find<Slider>("PauseMenu/SettingsPage/MusicSlider");
  Toggle* movement = find<Toggle>("PauseMenu/SettingsPage/MovementToggle");
  Toggle* lotus = find<Toggle>("PauseMenu/SettingsPage/LotusToggle");
  ASSERT_TRUE(music && movement && lotus);
  EXPECT_EQ(music->value, 0.6f);
  EXPECT_TRUE(movement->isOn);
  EXPECT_TRUE(lotus->isOn);
  EXPECT_TRUE(scene().findPath("Lotus")->activeSelf());
  const auto* teleport = find<VRMovementOculus>("PlayerRig/Movement");
  const auto* strafe = find<VRMovementOculus>("PlayerRig/Movement/Strafe");
  ASSERT_TRUE(teleport && strafe);
  EXPECT_EQ(teleport->ControlsOn, eControllerType::Left);
  // The stored "Left" moves one core to the left hand, and the other must take the right so that
  // they do not share a controller.
  EXPECT_EQ(strafe->ControlsOn, eControllerType::Right);
  // Filling the controls from the preferences must not write a different value back.
  EXPECT_EQ(prefs.getString("Movement"), "Left");
  EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 0u);
}

TEST_F(WorldShellTest, BOpensThePauseMenuAndStopsTheMovementUntilItIsClosed) {
  load();
  SimulatedHeadset& device = engine.system<Headset>().simulated();
  device.setConnected(Controller::LeftTouch | Controller::RightTouch);
  SceneObject* menu = scene().findPath("PauseMenu");
  SceneObject* movement = scene().findPath("PlayerRig/Movement");
  ASSERT_TRUE(menu && movement);
  EXPECT_FALSE(menu->activeSelf());
  // The same button opens and then closes the menu. It is released for a frame in between, so the
  // second round is a new press and not a held button.
  for (bool open : {true, false}) {
    device.setButton(Controller::RightTouch, Button::Two, true);
    runFrames(1);
    device.setButton(Controller::RightTouch, Button::Two, false);
    runFrames(1);
    EXPECT_EQ(menu->activeSelf(), open);
    EXPECT_EQ(movement->activeSelf(), !open);
    EXPECT_EQ(scene().findPath("Pointer")->activeSelf(), open);
  }
}

}  // namespace
}  // namespace fernway::testing
