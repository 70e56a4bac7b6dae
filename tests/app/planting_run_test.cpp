// The planting run of the one-touchpad controller, played in-process from the shipped script so
// that the world can be looked at while it runs.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.hpp"

#include "environment/time_of_day.hpp"
#include "platform/xr/headset.hpp"
#include "seeds/growth.hpp"
#include "shipped_run.hpp"

namespace fernway::testing {
namespace {

class PlantingRunTest : public ShippedRunTest {
 protected:
  PlantingRunTest() : ShippedRunTest(7) { EXPECT_TRUE(start("Meadow", "plant-go.yaml", eHMD::Go)); }

  // Live objects copied from the template of that name.
  int clones(const std::string& name) {
    const std::string wanted = name + "(Clone)";
    const auto& all = engine().scene().objects();
    return static_cast<int>(std::count_if(all.begin(), all.end(),
                                          [&](const auto& o) { return o->name() == wanted && !o->destroyPending(); }));
  }
};

// What grew, by class, in the order it appeared.
struct Grown {
  std::vector<std::vector<Ref<SceneObject>>> byClass = std::vector<std::vector<Ref<SceneObject>>>(3);
  std::vector<float> firstScales;

  void look(Scene& scene) {
    for (const auto& o : scene.objects()) {
      const int c = o->getComponent<KOVA_GrowObject_Large>()    ? 0
                    : o->getComponent<KOVA_GrowObject_Medium>() ? 1
                    : o->getComponent<KOVA_GrowObject_Small>()  ? 2
                                                                : -1;
      if (c < 0 || o->destroyPending()) continue;
      auto& seen = byClass[static_cast<std::size_t>(c)];
      if (std::find(seen.begin(), seen.end(), Ref<SceneObject>(o.get())) != seen.end()) continue;
      seen.emplace_back(o.get());
      firstScales.push_back(o->transform().localScale().y);
    }
  }
  std::size_t total() const { return byClass[0].size() + byClass[1].size() + byClass[2].size(); }
};

TEST_F(PlantingRunTest, TenSeedsGrowUnderTheLimitsAndTwoTimeSeedsTurnNightAndBackToDay) {
  KOVA_Toggle_TimeOfDay* switches = engine().scene().findFirst<KOVA_Toggle_TimeOfDay>();
  ASSERT_NE(switches, nullptr);
  // Which plant each seed grows is drawn at random, and how many of a class ten seeds give
  // depends on every other draw of the world; with limits of two, ten plants surely pass one.
  KOVA_LimitLarge::instance->maxObjects = 2;
  KOVA_LimitMedium::instance->maxObjects = 2;
  KOVA_LimitSmall::instance->maxObjects = 2;
  const int limits[] = {2, 2, 2};
  Grown grown;
  // The ten seeds are fired from 3.3 s, one every 0.6 s.
  for (double t = 3.0; t < 12.0; t += 1.0 / 72.0) {
    runUntil(t);
    grown.look(engine().scene());
  }
  ASSERT_GE(grown.total(), 10u) << "every seed grows a plant where it lands";
  // Each appears tiny and grows through its clip (at most 3 s long) to its full size.
  for (float s : grown.firstScales) EXPECT_LT(s, 0.2f);
  runUntil(13.4);
  for (const auto& plants : grown.byClass) {
    for (const auto& p : plants) {
      if (p) {
        EXPECT_NEAR(p->transform().localScale().y, 1.0f, 1e-4f);
      }
    }
  }
  // Past its limit a class has lost exactly its oldest, in the order they grew.
  int removed = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    const auto& plants = grown.byClass[c];
    const int gone = std::max(static_cast<int>(plants.size()) - limits[c], 0);
    for (int i = 0; i < static_cast<int>(plants.size()); ++i) EXPECT_EQ(!plants[static_cast<std::size_t>(i)], i < gone);
    removed += gone;
  }
  EXPECT_GT(removed, 0) << "this run is meant to push a class past its limit";
  EXPECT_EQ(KOVA_LimitLarge::instance->count(), std::min<std::size_t>(grown.byClass[0].size(), 2));
  EXPECT_EQ(KOVA_LimitMedium::instance->count(), std::min<std::size_t>(grown.byClass[1].size(), 2));
  EXPECT_FALSE(switches->pressed);

  runUntil(15.5);
  EXPECT_TRUE(switches->pressed) << "the first time-of-day seed turns night";
  EXPECT_TRUE(engine().scene().findPath("NightLook")->activeSelf());
  EXPECT_FALSE(engine().scene().findPath("DayLook")->activeSelf());
  runUntil(19.5);
  EXPECT_FALSE(switches->pressed) << "the second turns day again";
  EXPECT_TRUE(engine().scene().findPath("DayLook")->activeSelf());
  EXPECT_EQ(driver.timeline().count(TimelineKind::Error), 0u);
}

TEST(PlantingRunByHand, TheReadmesCommandPlaysTheScriptWithoutErrors) {
  const std::string script = std::string(FERNWAY_SOURCE_DIR) + "/content/scripts/plant-go.yaml";
  const char* argv[] = {"fernway", "--headless", "--headset",    "go",     "--scene",
                        "Meadow",  "--script",   script.c_str(), "--seed", "2"};
  std::ostringstream out, err;
  EXPECT_EQ(runFernway(static_cast<int>(std::size(argv)), argv, out, err), 0) << err.str();
  EXPECT_THAT(out.str(), ::testing::HasSubstr("scenes Meadow; 48 script steps; 0 warnings, 0 errors"));
}

}  // namespace
}  // namespace fernway::testing
