// The grabbable seeds of the meadow, played in-process from the shipped Touch-controller script:
// a clover seed thrown onto the grass, the floating day-and-night seed let go, the herd drawn to
// the clover.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "environment/time_of_day.hpp"
#include "platform/herd/herd_agent.hpp"
#include "platform/services/analytics.hpp"
#include "platform/xr/headset.hpp"
#include "seeds/grabbable_seeds.hpp"
#include "shipped_run.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;

const std::string kScript = std::string(FERNWAY_SOURCE_DIR) + "/content/scripts/grab-seeds.yaml";

class GrabSeedsRunTest : public ShippedRunTest {
 protected:
  // A constructor cannot hold a fatal ASSERT, so a failed start is only recorded here and the test
  // body still runs.
  GrabSeedsRunTest() : ShippedRunTest(5) { EXPECT_TRUE(start("Meadow", "grab-seeds.yaml")); }

  // Objects already marked for destruction are skipped, so a seed counts as gone from the moment
  // it is used up. The result is nullptr when no live object has the name.
  SceneObject* live(const std::string& name) {
    for (const auto& o : engine().scene().objects()) {
      if (o->name() == name && !o->destroyPending()) return o.get();
    }
    return nullptr;
  }
  bool sent(const std::string& event) {
    const auto& all = engine().system<Analytics>().sent();
    return std::any_of(all.begin(), all.end(), [&](const AnalyticsEvent& e) { return e.name == event; });
  }
  // Distances are measured flat over x and z, so height plays no part. Sorting puts the nearest
  // first, but it also means that index i in two calls need not be the same animal.
  std::vector<float> herdDistancesTo(const Vec3& food) {
    std::vector<float> out;
    for (HerdAgent* agent : engine().scene().findAll<HerdAgent>()) {
      const Vec3 at = agent->transform().position();
      out.push_back(glm::length(Vec2(at.x - food.x, at.z - food.z)));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(GrabSeedsRunTest, ThrownCloverSproutsWhereItLandsAndDrawsTheHerdThenTheFloatingSeedTurnsNight) {
  SceneObject* orb = live("PlantOrb");
  ASSERT_NE(orb, nullptr);
  // The checks below ask this Ref whether the seed still exists, which the raw pointer could not
  // tell once the object is destroyed.
  Ref<SceneObject> plantOrb(orb);
  // Lying on the grass before anyone picked it up, it sprouts nothing.
  runUntil(2.5);
  EXPECT_EQ(live("Clover(Clone)"), nullptr);
  EXPECT_TRUE(plantOrb->getComponent<SeedScript>()->locked);

  Vec3 lastSeen(0.0f);
  SceneObject* clover = nullptr;
  // Going one 1/72 s frame at a time and reading the position before each step leaves lastSeen at
  // most about a frame older than the sprouting. If nothing sprouts by 5.5 s, clover stays null
  // and the assertion below ends the test.
  for (double t = 2.5; t < 5.5 && !clover; t += 1.0 / 72.0) {
    if (plantOrb) lastSeen = plantOrb->transform().position();
    runUntil(t);
    clover = live("Clover(Clone)");
  }
  ASSERT_NE(clover, nullptr) << "the thrown seed sprouts clover on the grass";
  EXPECT_FALSE(plantOrb) << "the seed is used up";
  const Vec3 food = clover->transform().position();
  // The tolerance leaves room for the last frame's travel: 0.3 in 1/72 s would be 21.6 units a
  // second.
  EXPECT_LT(glm::distance(food, lastSeen), 0.3f) << "where the seed landed";
  EXPECT_NEAR(food.y, 0.0f, 0.15f);
  EXPECT_GT(food.z, 1.2f) << "ahead, along the throw";
  EXPECT_TRUE(sent("Orb PlantOrb"));
  SpawnedObjectSystem* budgets = engine().scene().findFirst<SpawnedObjectSystem>();
  ASSERT_NE(budgets, nullptr);
  ASSERT_EQ(budgets->lowAssetList.size(), 1u);
  EXPECT_EQ(budgets->lowAssetList[0].get(), clover);

  // The herd walks over: within a few seconds every sheep is nearer, the nearest beside it.
  const std::vector<float> before = herdDistancesTo(food);
  ASSERT_EQ(before.size(), 5u);
  // The four seconds count from the landing, which the loop found, not from a fixed time. Clover
  // first seen later than about 4.4 s would carry the run past 8.44 s, when the day-and-night seed
  // is already gone, and the checks on that seed would fail.
  runUntil(engine().time().time + 4.0);
  const std::vector<float> after = herdDistancesTo(food);
  for (HerdAgent* agent : engine().scene().findAll<HerdAgent>())
    EXPECT_EQ(agent->foodTarget.get(), &clover->transform());
  EXPECT_LT(after.front(), 1.6f);
  // The sorted lists no longer say which sheep is which, so the totals are compared: a drop of
  // more than 3 over five sheep is over 0.6 each on average.
  float sumBefore = 0.0f, sumAfter = 0.0f;
  for (std::size_t i = 0; i < before.size(); ++i) {
    sumBefore += before[i];
    sumAfter += after[i];
  }
  EXPECT_LT(sumAfter, sumBefore - 3.0f);
  const auto agents = engine().scene().findAll<HerdAgent>();
  EXPECT_TRUE(std::any_of(agents.begin(), agents.end(),
                          [](const HerdAgent* a) { return a->state() == HerdAgent::State::Eating; }));

  // The day-and-night seed: let go at 6.44 s, it rises ever faster and switches at 8.44 s.
  KOVA_Toggle_TimeOfDay* switches = engine().scene().findFirst<KOVA_Toggle_TimeOfDay>();
  ASSERT_NE(switches, nullptr);
  Ref<SceneObject> dayNight(live("DayNightOrb"));
  ASSERT_TRUE(dayNight);
  runUntil(6.5);
  std::vector<float> heights;
  // Equal gaps of 0.35 s make each rise between neighbouring heights a measure of speed. The last
  // sample must stay before the switch at 8.44 s, since the seed is gone after it.
  for (double t = 7.0; t <= 8.4; t += 0.35) {
    runUntil(t);
    ASSERT_TRUE(dayNight);
    heights.push_back(dayNight->transform().position().y);
  }
  // Each check needs three heights, hence the start at 2: the rise from 1 to 2 must beat the rise
  // from 0 to 1.
  for (std::size_t i = 2; i < heights.size(); ++i) {
    EXPECT_GT(heights[i] - heights[i - 1], heights[i - 1] - heights[i - 2]) << "faster and faster, at " << i;
  }
  EXPECT_FALSE(switches->pressed);
  EXPECT_FALSE(sent("Orb DayNightOrb"));
  runUntil(8.5);
  EXPECT_TRUE(switches->pressed) << "night, 2 s after the release";
  EXPECT_TRUE(sent("Orb DayNightOrb"));
  EXPECT_FALSE(dayNight);
  EXPECT_EQ(driver.timeline().count(TimelineKind::Error), 0u);
  EXPECT_EQ(driver.timeline().count(TimelineKind::Warning), 0u);
}

TEST(GrabSeedsRunByHand, TheScriptWritesEachSeedToTheAnalyticsFile) {
  // The process id keeps test processes running side by side out of each other's directories, and
  // clearing the directory first drops events left by an earlier run.
  const fs::path root = fs::temp_directory_path() / ("fernway-grab-seeds-run-" + std::to_string(getpid()));
  fs::remove_all(root);
  setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  const char* argv[] = {"fernway",       "--headless", "--scene", "Meadow", "--script",
                        kScript.c_str(), "--seconds",  "15",      "--seed", "3"};
  std::ostringstream out, err;
  EXPECT_EQ(runFernway(static_cast<int>(std::size(argv)), argv, out, err), 0) << err.str();
  EXPECT_THAT(out.str(), ::testing::HasSubstr("0 warnings, 0 errors"));
  std::ifstream file(root / "state" / "fernway" / "analytics.jsonl");
  std::vector<std::string> events;
  for (std::string line; std::getline(file, line);) {
    // The marker is 9 characters long, so the name starts at at + 9 and runs to the next quote.
    // With the marker at 0, "Orb PlantOrb" starts at 9, its closing quote is at 21, and the length
    // is 21 - 0 - 9 = 12.
    const auto at = line.find("\"event\":\"");
    if (at != std::string::npos) events.push_back(line.substr(at + 9, line.find('"', at + 9) - at - 9));
  }
  // Other events may stand in the file too, and the order is not checked.
  EXPECT_THAT(events, ::testing::IsSupersetOf({"Orb PlantOrb", "Orb DayNightOrb", "Orb TimedOrb", "Orb WeatherOrb"}));
  fs::remove_all(root);
}

}  // namespace
}  // namespace fernway::testing
