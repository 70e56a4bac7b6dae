/*
 * Runs burst components through simulated time and judges them by the copies they leave in the
 * scene. Each burst goes onto its own object through burstAt and gets its templates before its
 * time starts to run. The timing tests stop the clock just short of the expected wait and again
 * just past it. Copies are counted by template name, so templates that share a name are counted
 * together.
 */
#include <gtest/gtest.h>

#include "environment/day_night_world.hpp"
#include "seeds/seed_bursts.hpp"
#include "seeds/seeds_fixture.hpp"

namespace fernway::testing {
namespace {

class BurstTest : public SeedsFixture {
 protected:
  BurstTest() { effect = makeTemplate("Boom"); }

  template <class Burst>
  Burst& burstAt(const Vec3& at) {
    SceneObject& o = scene().createObject("Burst");
    o.transform().setPosition(at);
    return o.addComponent<Burst>();
  }
  AssetRef<Template> effect;
};

TEST_F(BurstTest, AFlowerBurstScattersNineSeedsAroundAndAboveItsPointAfterHalfASecond) {
  const Vec3 at(1.0f, 2.0f, 3.0f);
  auto& flower = burstAt<KOVA_SeedCountFlower>(at);
  flower.ExplodeEffect = effect;
  flower.SeedsSpawn = makeTemplate("S");
  // 0.49 s falls short of the half second and the total of 0.54 s lies beyond it, so the wait is
  // pinned without depending on the exact frame it ends in.
  runFor(0.49);
  EXPECT_EQ(clones("S"), 0);
  runFor(0.05);
  EXPECT_EQ(clones("Boom"), 1);
  const auto seeds = clonesOf("S");
  ASSERT_EQ(seeds.size(), 9u);
  for (SceneObject* s : seeds) {
    const Vec3 d = s->transform().position() - at;
    // Offsets are taken from the burst point, so for (1, 2, 3) a seed may lie at x from -2 to 4, y
    // from 3 to 6 and z from 0 to 6.
    EXPECT_LE(std::abs(d.x), 3.0f);
    EXPECT_LE(std::abs(d.z), 3.0f);
    EXPECT_GE(d.y, 1.0f);
    EXPECT_LE(d.y, 4.0f);
  }
  EXPECT_EQ(scene().find("Burst"), nullptr);
}

TEST_F(BurstTest, AFruitBurstScattersTwoOfEachOfItsFourSeeds) {
  auto& fruit = burstAt<KOVA_SeedCountFruit>(Vec3(0.0f));
  fruit.ExplodeEffect = effect;
  fruit.SeedsSpawnA = makeTemplate("A"), fruit.SeedsSpawnB = makeTemplate("B");
  fruit.SeedsSpawnC = makeTemplate("C"), fruit.SeedsSpawnD = makeTemplate("D");
  runFor(0.6);
  for (const char* n : {"A", "B", "C", "D"}) EXPECT_EQ(clones(n), 2) << n;
}

TEST_F(BurstTest, AStarBurstCreatesTheEffectOneOfThreeExtrasAndOneOfSixObjects) {
  auto& star = burstAt<KOVA_SeedCountStar>(Vec3(0.0f));
  star.ExplodeEffect = effect;
  // The three extras share one name, as do the six objects, so the counts show how many were
  // picked but not which.
  for (int i = 0; i < 3; ++i) star.SpawnEffect.push_back(makeTemplate("Extra"));
  for (int i = 0; i < 6; ++i) star.SpawnObject.push_back(makeTemplate("Star"));
  runFor(2.49);
  EXPECT_EQ(clones("Star"), 0);
  runFor(0.05);
  // Together with the next check, which fixes Star at one, this leaves two copies for Boom and
  // Extra.
  EXPECT_EQ(clones("Boom") + clones("Extra") + clones("Star"), 3);
  EXPECT_EQ(clones("Star"), 1);
}

TEST_F(BurstTest, TheSimpleBurstWaitsBetweenPointEightAndTwoSeconds) {
  // Twenty bursts sample the range of waits: none may have gone off at 0.79 s, and by 2.02 s they
  // must have left 20 copies between them.
  for (int i = 0; i < 20; ++i) {
    auto& simple = burstAt<KOVA_SeedCountSimple>(Vec3(static_cast<float>(i), 0.0f, 0.0f));
    simple.ExplodeEffect = effect;
    simple.SpawnObject = {makeTemplate("P"), makeTemplate("P"), makeTemplate("P")};
  }
  runFor(0.79);
  EXPECT_EQ(clones("P"), 0);
  runFor(1.23);
  EXPECT_EQ(clones("P"), 20);
}

TEST_F(BurstTest, ASeedDestroyedBeforeItsWaitNeitherBurstsNorSwitches) {
  auto& shortBurst = burstAt<KOVA_SeedCountShort>(Vec3(0.0f));
  shortBurst.ExplodeEffect = effect;
  shortBurst.SpawnObject = {makeTemplate("P"), makeTemplate("P"), makeTemplate("P")};
  runFor(0.2);
  engine.destroy(shortBurst.object());
  runFor(0.5);
  EXPECT_EQ(clones("Boom"), 0);
  EXPECT_EQ(clones("P"), 0);
}

TEST_F(BurstTest, TwoTimeOfDaySeedsLeaveTheWorldAsItWas) {
  DayNightWorld world(scene());
  auto& first = burstAt<KOVA_SeedCountTimeOfDay>(Vec3(0.0f));
  first.explodeEffect = effect;
  runFor(0.7);
  EXPECT_TRUE(world.showsNight());
  // The second seed starts from the night the first one left, so ending in daylight shows that a
  // seed flips the time of day instead of setting a fixed one.
  auto& second = burstAt<KOVA_SeedCountTimeOfDay>(Vec3(0.0f));
  second.explodeEffect = effect;
  runFor(0.7);
  EXPECT_TRUE(world.showsDay());
  EXPECT_EQ(clones("Boom"), 2);
}

TEST_F(BurstTest, AWeatherSeedFindsTheSwitchesByTagWhateverTheDesignerSet) {
  SceneObject& rain = scene().createObject("Rain");
  SceneObject& clouds = scene().createObject("Clouds");
  rain.setActive(false);
  clouds.setActive(false);
  SceneObject& holder = scene().createObject("Holder");
  holder.setTag("scriptHolder");
  auto& weather = holder.addComponent<KOVA_Toggle_Weather>();
  weather.toggleObject = rain, weather.toggleStaticObject = clouds;
  auto& seed = burstAt<KOVA_SeedCountWeather>(Vec3(0.0f));
  seed.explodeEffect = effect;
  // Rain carries no KOVA_Toggle_Weather, so the switch can work only if the component is found
  // through the tag on the holder.
  seed.scriptHolder = rain;
  runFor(0.7);
  EXPECT_TRUE(weather.pressed);
  EXPECT_TRUE(rain.activeSelf() && clouds.activeSelf());
}

}  // namespace
}  // namespace fernway::testing
