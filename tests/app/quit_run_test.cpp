// Quit, on the menu and on a world's pause page, through the ray: it asks, Stay keeps the program
// running, and the confirmed Quit ends the run where it is, as closing the window does.
#include <string>

#include <gtest/gtest.h>

#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "shell/quit_confirmation.hpp"
#include "shipped_run.hpp"

namespace fernway::testing {
namespace {

struct QuitCase {
  std::string name;
  std::string scene;
  std::string strip;  // the path of the QuitStrip
  std::string script;
  double answered;  // the run's time once the last answer is given
};

class QuitRun : public ShippedRunTest, public ::testing::WithParamInterface<QuitCase> {
 protected:
  QuitRun() : ShippedRunTest(3) {}
};

TEST_P(QuitRun, AsksFirstKeepsRunningOnStayAndEndsTheRunOnQuit) {
  const QuitCase& c = GetParam();
  ASSERT_TRUE(startWithText(c.scene, c.script));
  runUntil(c.answered - 0.8);
  SceneObject* strip = engine().scene().findPath(c.strip);
  ASSERT_NE(strip, nullptr);
  auto* quit = strip->getComponent<QuitConfirmation>();
  ASSERT_NE(quit, nullptr);
  EXPECT_FALSE(quit->asking()) << "Stay took the question away";
  EXPECT_FALSE(engine().quitRequested());
  runUntil(c.answered - 0.3);
  EXPECT_TRUE(quit->asking());
  EXPECT_FALSE(quit->askButton->activeSelf()) << "the question replaces Quit";

  // The driver stops at the frame that asked; a later deadline is never reached.
  runUntil(c.answered + 5.0);
  EXPECT_TRUE(engine().quitRequested());
  EXPECT_LT(driver.now(), c.answered + 0.2);
  EXPECT_EQ(engine().log().count(LogLevel::Error), 0u);
}

// Aims are in tracking space: the pause panel's middle is 1.3 m ahead at eye height (1.6 m); the
// menu's Quit strip stands left of its world cards, 1.2 m ahead, turned towards the head.
INSTANTIATE_TEST_SUITE_P(Quit, QuitRun,
                         ::testing::Values(QuitCase{"PausePage", "Meadow", "PauseMenu/PausePage/QuitStrip", R"(steps:
  - {at: 0.0, head: {position: [0, 1.6, 0], rotation: [0, 0, 0]}}
  - {at: 1.0, hold: Two, for: 0.1, controller: right}
  - {at: 1.5, hand: right, position: [0.2, 1.1, 0.2], aim: [0.545, 1.765, 1.3]}
  - {at: 1.7, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 2.0, hand: right, position: [0.2, 1.1, 0.2], aim: [0.545, 1.53, 1.3]}
  - {at: 2.2, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 2.5, hand: right, position: [0.2, 1.1, 0.2], aim: [0.545, 1.765, 1.3]}
  - {at: 2.7, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 3.0, hand: right, position: [0.2, 1.1, 0.2], aim: [0.545, 1.64, 1.3]}
  - {at: 3.2, hold: PrimaryIndexTrigger, for: 0.1}
)",
                                                    3.3},
                                           QuitCase{"Menu", "Menu", "QuitCorner/QuitStrip", R"(steps:
  - {at: 0.5, hand: right, position: [0.2, 1.1, 0.2], aim: [-0.8, 1.565, 1.2]}
  - {at: 0.7, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 1.0, hand: right, position: [0.2, 1.1, 0.2], aim: [-0.8, 1.33, 1.2]}
  - {at: 1.2, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 1.5, hand: right, position: [0.2, 1.1, 0.2], aim: [-0.8, 1.565, 1.2]}
  - {at: 1.7, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 2.0, hand: right, position: [0.2, 1.1, 0.2], aim: [-0.8, 1.44, 1.2]}
  - {at: 2.2, hold: PrimaryIndexTrigger, for: 0.1}
)",
                                                    2.3}),
                         [](const ::testing::TestParamInfo<QuitCase>& param) { return param.param.name; });

}  // namespace
}  // namespace fernway::testing
