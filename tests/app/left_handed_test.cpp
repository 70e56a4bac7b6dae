// With teleporting on the left hand ("Movement" set to "Left") the key map and the controls page
// name the keys and buttons in force, in the window and on a headset.
#include <gmock/gmock.h>

#include "app/desktop/desktop_controls.hpp"
#include "app/frame_driver.hpp"
#include "content/content.hpp"
#include "platform/core/scene.hpp"
#include "platform/services/preferences.hpp"
#include "platform/ui/canvas.hpp"
#include "shell/panels.hpp"
#include "testing/log_check.hpp"

namespace fernway::testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// One combination of teleporting hand and display. Both lists hold fragments that must appear
// somewhere in the text, not whole texts; keyMap is read only when window is true, so the headset
// cases leave it empty.
struct HandsCase {
  const char* name;
  const char* movement;  // the stored "Movement" preference
  bool window;           // keys named by the window's controls, else the controllers' labels
  std::vector<std::string> keyMap;
  std::vector<std::string> page;
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name instead of
// a dump of the struct.
void PrintTo(const HandsCase& c, std::ostream* os) { *os << c.name; }

class LeftHandedTest : public ::testing::TestWithParam<HandsCase> {};

TEST_P(LeftHandedTest, TheKeyMapAndTheControlsPageNameWhatIsInForce) {
  const HandsCase& c = GetParam();
  FrameDriver driver(3, 72, nullptr);
  Engine& engine = driver.engine();
  LogCheck check(engine.log());
  engine.system<Headset>().simulated().setConnected(Controller::Touch);
  // The preference is stored before the content and the scene load, so whatever reads it while
  // loading already sees this case's hand.
  engine.system<Preferences>().setString("Movement", c.movement);
  ASSERT_TRUE(loadContent(engine, FERNWAY_SOURCE_DIR "/content"));
  ASSERT_TRUE(engine.loadSceneNow("Meadow"));
  // Declared after the driver, the controls are destroyed before the engine they were given.
  std::optional<desktop::DesktopControls> controls;
  if (c.window) controls.emplace(engine, eHMD::Rift);
  driver.run([](FrameDriver& d) { return d.now() >= 0.5; });
  KOVA_UI_Pause& pause = *engine.scene().findFirst<KOVA_UI_Pause>();
  pause.Pause();
  pause.Controls(true);
  // Times are absolute, so this runs about 0.1 s more, giving the opened page some frames before
  // its text is read.
  driver.run([](FrameDriver& d) { return d.now() >= 0.6; });
  const std::string page = engine.scene().findPath("PauseMenu/ControlsPage/Text")->getComponent<Text>()->text;
  for (const std::string& words : c.page) EXPECT_THAT(page, HasSubstr(words));
  if (controls) {
    const std::string keys = controls->helpText();
    for (const std::string& words : c.keyMap) EXPECT_THAT(keys, HasSubstr(words));
  }
}

// Between the right-handed and left-handed cases walking and turning trade sides: W / S with
// turning on the arrows becomes the up and down arrows with turning on A / D, and the teleport key
// goes from 1 to 3. On a headset the sticks swap and A becomes X.
INSTANTIATE_TEST_SUITE_P(
    Meadow, LeftHandedTest,
    ::testing::Values(
        HandsCase{"RightHandedWindow",
                  "Right",
                  true,
                  {"Walk: W / S (where the right hand points)", "Teleport: hold 1", "Turn: Left arrow / Right arrow"},
                  {"W / S: walk", "Hold 1: aim the teleport", "Left arrow / Right arrow: turn"}},
        HandsCase{"LeftHandedWindow",
                  "Left",
                  true,
                  {"Walk: Up arrow / Down arrow (where the left hand points)", "Teleport: hold 3", "Turn: A / D"},
                  {"Up arrow / Down arrow: walk", "Hold 3: aim the teleport", "A / D: turn"}},
        HandsCase{"RightHandedHeadset",
                  "Right",
                  false,
                  {},
                  {"Right stick forward / back: walk", "Hold A: aim", "Left stick left / right: turn"}},
        HandsCase{"LeftHandedHeadset",
                  "Left",
                  false,
                  {},
                  {"Left stick forward / back: walk", "Hold X: aim", "Right stick left / right: turn"}}),
    [](const ::testing::TestParamInfo<HandsCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace fernway::testing
