// The loading indicator over a world's load, as the menu's world button starts it: nothing while
// the view is still clear, then the indicator over the dark view, its bar filling through the wait
// and the new world's fade-in, and gone once the world is in view.
#include <gtest/gtest.h>

#include "platform/core/scene.hpp"
#include "platform/render/overlay.hpp"
#include "shell/loading_indicator.hpp"
#include "shell/world_loader.hpp"
#include "shipped_run.hpp"

namespace fernway::testing {
namespace {

class LoadingRun : public ShippedRunTest {
 protected:
  LoadingRun() : ShippedRunTest(7) {}
  LoadingIndicator& indicator() { return engine().system<LoadingIndicator>(); }
};

// The tour's press on the meadow's button: the fade-out starts at 1.21 s, the meadow loads 2 s
// later and fades in over 2 s.
constexpr const char* kPressMeadow = R"(steps:
  - {at: 0.0, head: {position: [0, 1.6, 0], rotation: [0, 0, 0]}}
  - {at: 0.5, hand: right, position: [0.2, 1.1, 0.2], aim: [-0.25, 1.62, 1.4]}
  - {at: 1.0, hold: PrimaryIndexTrigger, for: 0.2}
)";

TEST_F(LoadingRun, ShowsOverTheDarkViewWhileTheWorldLoadsAndGoesOnceItIsInView) {
  ASSERT_TRUE(startWithText("Menu", kPressMeadow));
  struct Moment {
    double at;
    bool active;
    bool shown;  // drawn at all
    float progressFrom, progressTo;
    const char* scene;
  };
  float lastProgress = 0.0f;
  for (const Moment& m : {Moment{1.1, false, false, 0.0f, 0.0f, "Menu"},
                          // The fade is under way, the view not yet dark: nothing in front of it.
                          Moment{1.5, true, false, 0.05f, 0.15f, "Menu"}, Moment{2.5, true, true, 0.4f, 0.5f, "Menu"},
                          Moment{3.15, true, true, 0.65f, 0.7f, "Menu"}, Moment{3.5, true, true, 0.7f, 0.8f, "Meadow"},
                          Moment{5.4, false, false, 0.0f, 0.0f, "Meadow"}}) {
    runUntil(m.at);
    SCOPED_TRACE(m.at);
    EXPECT_EQ(engine().scene().name(), m.scene);
    EXPECT_EQ(indicator().active(), m.active);
    EXPECT_EQ(indicator().shown() > 0.0f, m.shown);
    if (!m.active) continue;
    EXPECT_EQ(indicator().scene(), "Meadow");
    EXPECT_GE(indicator().progress(), m.progressFrom);
    EXPECT_LE(indicator().progress(), m.progressTo);
    EXPECT_GE(indicator().progress(), lastProgress) << "the bar never goes back";
    lastProgress = indicator().progress();
    if (!m.shown) continue;
    // Drawn over the fade's cover: the fade's quad first, then the bar's two and three lights.
    const Overlay& overlay = engine().system<Overlay>();
    EXPECT_GE(overlay.quadCount(), 6u);
    const Color* top = overlay.topColor();
    ASSERT_NE(top, nullptr);
    EXPECT_GT(top->r, 0.5f) << "a light, not the black cover, is drawn last";
  }
}

TEST_F(LoadingRun, AWorldThatCannotBeLoadedEndsItAsTheMenuFadesBackIn) {
  ASSERT_TRUE(startWithText("Menu", kPressMeadow));
  engine().scene().findFirst<KOVA_UI_LoadLevel>()->SceneName1 = "Nowhere";
  runUntil(3.15);
  ASSERT_TRUE(indicator().active());
  EXPECT_EQ(indicator().scene(), "Nowhere");
  runUntil(3.3);
  EXPECT_FALSE(indicator().active());
  EXPECT_EQ(indicator().shown(), 0.0f);
  EXPECT_EQ(engine().scene().name(), "Menu");
  EXPECT_EQ(engine().log().count(LogLevel::Error), 1u) << "the failed load, said once";
}

}  // namespace
}  // namespace fernway::testing
