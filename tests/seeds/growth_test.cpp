/*
 * Exercises what happens to grown objects from landing to removal: seeds touch a tagged zone and
 * are replaced by plants, plants register with a limit that pushes out the oldest, and timers or
 * kill zones end objects. Tests build templates, drop clones at chosen points, advance the engine
 * by frames and then count clones by name. The limits are reached through a static instance that
 * the latest manager takes over, so the fixture creates the large one before any plant exists.
 * Registration happens on a plant's first frame, which is why tests run frames between planting
 * and checking.
 */
#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/anim/clip_player.hpp"
#include "seeds/growth.hpp"
#include "seeds/lifetimes.hpp"
#include "seeds/seed_landing.hpp"
#include "seeds/seeds_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

// Provides the large limit and one effect template. The scene owns the limit component; the
// pointer only gives tests access to its settings and list.
class GrowthTest : public SeedsFixture {
 protected:
  GrowthTest() {
    limits = &scene().createObject("Limits").addComponent<KOVA_LimitLarge>();
    effect = makeTemplate("Effect");
  }

  // A plant that registers with the large limit on its first frame.
  SceneObject& plant(const std::string& name) {
    SceneObject& o = scene().createObject(name);
    o.addComponent<KOVA_ObjectCountLarge>();
    return o;
  }

  KOVA_LimitLarge* limits = nullptr;
  AssetRef<Template> effect;
};

// No frame runs here, so the instance is taken over as soon as the component is added. A test that
// adds a second large limit therefore redirects later plants away from the one in limits.
TEST_F(GrowthTest, TheManagerCreatedLastIsTheOneUsed) {
  auto& second = scene().createObject("Limits2").addComponent<KOVA_LimitLarge>();
  EXPECT_EQ(KOVA_LimitLarge::instance.get(), &second);
}

TEST_F(GrowthTest, TheFourthOfThreeRemovesTheFirst) {
  limits->maxObjects = 3;
  std::vector<SceneObject*> plants;
  for (const char* n : {"P1", "P2", "P3", "P4"}) {
    plants.push_back(&plant(n));
    // One frame per plant makes the order of registration certain, and the order decides which
    // plant is the oldest.
    runFrames(1);
  }
  EXPECT_EQ(scene().find("P1"), nullptr);
  ASSERT_EQ(limits->objectList.size(), 3u);
  // After P1 has gone the list has moved up: P2 is at the front and P4, the newest, at index 2.
  EXPECT_EQ(limits->objectList[0].get(), plants[1]);
  EXPECT_EQ(limits->objectList[2].get(), plants[3]);
}

TEST_F(GrowthTest, ADeadEntryStillCountsUntilItReachesTheFront) {
  limits->maxObjects = 3;
  SceneObject& p1 = plant("P1");
  plant("P2");
  plant("P3");
  runFrames(1);
  engine.destroy(p1);
  runFrames(1);
  // Only two living plants fill the three places.
  EXPECT_EQ(limits->count(), 3u);
  // The list goes over three and loses its front entry, the dead one of P1, so no living plant
  // pays for the new one.
  plant("P4");
  runFrames(1);
  EXPECT_NE(scene().find("P2"), nullptr);
  EXPECT_NE(scene().find("P3"), nullptr);
  EXPECT_EQ(limits->count(), 3u);
}

struct LimitCase {
  const char* name;
  int maxObjects;
  int planted;
  int alive;
  // Kept apart from the living count because a list may also hold entries of objects already
  // destroyed.
  std::size_t listed;
};

class LimitTest : public GrowthTest, public ::testing::WithParamInterface<LimitCase> {};

// A limit of n keeps n plants: six planted under a limit of 2 leave the last two. Zero removes
// each plant as it registers, while a negative limit switches the removal off, so all five of the
// last case stay.
TEST_P(LimitTest, KeepsThatManyOfTheNewest) {
  const LimitCase& c = GetParam();
  limits->maxObjects = c.maxObjects;
  for (int i = 0; i < c.planted; ++i) {
    plant("P");
    runFrames(1);
  }
  int alive = 0;
  // The plants share one name, so they can be counted without keeping pointers to objects that the
  // limit destroys.
  for (const auto& o : scene().objects()) alive += o->name() == "P";
  EXPECT_EQ(alive, c.alive);
  EXPECT_EQ(limits->count(), c.listed);
}

INSTANTIATE_TEST_SUITE_P(Cases, LimitTest,
                         ::testing::Values(LimitCase{"UnderTheLimit", 5, 4, 4, 4},
                                           LimitCase{"OverTheLimit", 2, 6, 2, 2},
                                           LimitCase{"ZeroRemovesEachOnItsFirstFrame", 0, 3, 0, 0},
                                           LimitCase{"NegativeRemovesNothing", -1, 5, 5, 5}),
                         byName);

// A grown object with the large announcer: sound source, two clips and two effects.
class AnnouncerTest : public GrowthTest {
 protected:
  // Works for the large and the small announcer, as both have these two effect fields. Both fields
  // get the same template, so one announcement shows up as two clones.
  template <class Announcer>
  Announcer& announcer(SceneObject& o) {
    Announcer& a = o.addComponent<Announcer>();
    a.GrowEffect = effect;
    a.SpecialEffect = effect;
    return a;
  }
};

// The announcer registers with the limit by itself, without the counting component that plant()
// adds. With room for one, it pushes out 'Old' in the same frame in which it plays its sound and
// creates its effects.
TEST_F(AnnouncerTest, ALargePlantPlaysOneOfItsSoundsAndCreatesBothEffectsEvenWhenItPushesOneOut) {
  limits->maxObjects = 1;
  plant("Old");
  runFrames(1);
  SceneObject& o = scene().createObject("Fern");
  o.transform().setPosition(Vec3(2.0f, 0.0f, 1.0f));
  AudioSource& source = o.addComponent<AudioSource>();
  auto& a = announcer<KOVA_GrowObject_Large>(o);
  a.randomShoot = source;
  a.audioSources = {std::make_shared<AudioClip>("A", std::vector<float>(100, 0.1f), 1, 1000),
                    std::make_shared<AudioClip>("B", std::vector<float>(100, 0.1f), 1, 1000)};
  runFrames(1);
  EXPECT_EQ(scene().find("Old"), nullptr);
  EXPECT_TRUE(source.isPlaying());
  ASSERT_TRUE(source.clip);
  // The clip is drawn at random, so either one is right.
  EXPECT_TRUE(source.clip == a.audioSources[0] || source.clip == a.audioSources[1]);
  const auto effects = clonesOf("Effect");
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_NEAR(glm::distance(effects[0]->transform().position(), Vec3(2.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
}

TEST_F(AnnouncerTest, ASmallPlantIsSilent) {
  // The fixture creates only the large limit; small plants need one of their own to register with.
  scene().createObject("SmallLimits").addComponent<KOVA_LimitSmall>().maxObjects = 5;
  SceneObject& o = scene().createObject("Daisy");
  AudioSource& source = o.addComponent<AudioSource>();
  announcer<KOVA_GrowObject_Small>(o);
  runFrames(1);
  // The object does have a sound source, so the silence is the announcer's doing.
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(clones("Effect"), 2);
  EXPECT_EQ(KOVA_LimitSmall::instance->count(), 1u);
}

TEST_F(GrowthTest, TheScaleClipPlaysFromItsStartAsTheObjectIsCreated) {
  auto clip = std::make_shared<AnimationClip>("Grow");
  clip->addCurve(ClipProperty::LocalScale, {{0.0f, Vec3(0.0f)}, {1.0f, Vec3(1.0f)}});
  auto t = makeTemplate("Plant");
  t->root().addComponent<ClipPlayer>();
  t->root().addComponent<KOVA_SeedObjectScaleAnim>().animationer = {clip};
  SceneObject& o = engine.instantiate(t->root(), Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Checked before any frame runs: the clone must start at scale zero, or it would show at full
  // size for a moment.
  EXPECT_EQ(o.transform().localScale(), Vec3(0.0f));
  runFor(0.5);
  // The clip goes from 0 to 1 in one second, so half a second gives 0.5; the tolerance leaves room
  // for being one frame of 1/64 s, about 0.016, off.
  EXPECT_NEAR(o.transform().localScale().x, 0.5f, 0.02f);
  runFor(1.0);
  // Now 1.5 s in, past the end of the clip, the scale holds its last value exactly.
  EXPECT_EQ(o.transform().localScale(), Vec3(1.0f));
}

// ---- Landing ----

TEST_F(GrowthTest, OnlyTheFirstThreeOrFourTemplatesAreEverChosenAboutEquallyOften) {
  // More templates than may be chosen, so that a draw over the whole list would show.
  std::vector<AssetRef<Template>> six;
  for (int i = 0; i < 6; ++i) six.push_back(makeTemplate(fmt::format("T{}", i)));
  for (int choices : {3, 4}) {
    std::map<const Template*, int> seen;
    for (int i = 0; i < 1200; ++i) ++seen[&pickTemplate(engine, six, choices)];
    // Must come before the loop below, since looking up a missing key in the map would insert it
    // and hide a template that was not chosen.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(choices));
    // With three choices 400 draws each are expected, with four 300. The standard deviation is
    // about 16 and 15, so 60 is a little under four of them or exactly four.
    for (int i = 0; i < choices; ++i) EXPECT_NEAR(seen[six[static_cast<std::size_t>(i)].get()], 1200 / choices, 60);
  }
}

class LandingTest : public GrowthTest {
 protected:
  LandingTest() {
    // The order matters: Fruit is fourth, so it can appear only from seeds that choose among four
    // templates, and tests use it to tell the two kinds apart.
    for (const char* n : {"Fern", "Bush", "Daisy", "Fruit"}) plants.push_back(makeTemplate(n));
  }
  int planted() { return clones("Fern") + clones("Bush") + clones("Daisy") + clones("Fruit"); }
  std::vector<SceneObject*> allPlants() {
    std::vector<SceneObject*> out;
    for (const char* n : {"Fern", "Bush", "Daisy", "Fruit"}) {
      for (SceneObject* o : clonesOf(n)) out.push_back(o);
    }
    return out;
  }
  SceneObject& drop(const AssetRef<Template>& seed, const Vec3& at) {
    return engine.instantiate(seed->root(), at, Quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  std::vector<AssetRef<Template>> plants;
};

TEST_F(LandingTest, ASeedOnGrowingGroundLeavesOneUprightPlantWhereItWasAndGoesAFrameLater) {
  addGround();
  auto seed = seedTemplate("Seed", 1.0f, true);
  seed->root().addComponent<KOVA_SeedSpawn>().SpawnObject = plants;
  SceneObject& s = drop(seed, Vec3(1.0f, 0.5f, 2.0f));
  Ref<SceneObject> alive(s);
  while (planted() == 0 && engine.time().time < 2.0) runFrames(1);
  ASSERT_EQ(planted(), 1);
  // Plant and seed exist side by side for this frame; the seed goes on the next one, checked at
  // the end.
  EXPECT_TRUE(alive);
  SceneObject& p = *allPlants().at(0);
  EXPECT_NEAR(p.transform().position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(p.transform().position().z, 2.0f, 1e-4f);
  // Only the upright axis is checked, which leaves the plant free to turn about it.
  EXPECT_NEAR(std::abs((p.transform().rotation() * kUp).y), 1.0f, 1e-5f);
  EXPECT_EQ(clones("Fruit"), 0);
  runFrames(1);
  EXPECT_FALSE(alive);
}

// Two zones lie in the same place and the seed starts in both, so it gets two contacts before it
// is removed. Each contact grows a plant, and the seed still goes.
TEST_F(LandingTest, TwoGrowingContactsInOneStepGiveTwoPlants) {
  addGround();
  addGround("growcol", 0.0f).transform().translate(Vec3(0.0f, 0.0f, 0.0f));
  auto seed = seedTemplate("Seed");
  seed->root().addComponent<KOVA_SeedSpawn>().SpawnObject = plants;
  drop(seed, Vec3(0.0f, 0.0f, 0.0f));
  runFrames(3);
  EXPECT_EQ(planted(), 2);
  EXPECT_EQ(clones("Seed"), 0);
}

TEST_F(LandingTest, AnEmptyListOrAMissingEffectIsReportedAndTheSeedStays) {
  addGround();
  auto seed = seedTemplate("Seed");
  seed->root().addComponent<KOVA_SeedSpawn>();
  drop(seed, Vec3(0.0f));
  {
    // The block limits the expected error to these two frames.
    ExpectLog expect(engine, LogLevel::Error, "the list needs 3 templates");
    runFrames(2);
  }
  // A seed that could not grow anything is not used up.
  EXPECT_EQ(clones("Seed"), 1);
}

TEST_F(LandingTest, ALostSeedLeavesItsEffectButADropSeedIsNotAffected) {
  addGround("Destroyzone");
  auto lost = seedTemplate("Lost");
  auto& spawn = lost->root().addComponent<KOVA_SeedSpawn>();
  spawn.SpawnObject = plants;
  spawn.EffectOnDestroyZone = effect;
  auto drops = seedTemplate("Drop");
  drops->root().addComponent<KOVA_DropSeed>().SpawnGrowObject = plants;
  drop(lost, Vec3(0.0f));
  drop(drops, Vec3(1.0f, 0.0f, 0.0f));
  // The ground carries only the lost-seed tag. Both seeds have plants to choose from, yet neither
  // may grow there; the first is replaced by its effect and the second is left as it was.
  runFrames(3);
  EXPECT_EQ(clones("Effect"), 1);
  EXPECT_EQ(clones("Lost"), 0);
  EXPECT_EQ(clones("Drop"), 1);
  EXPECT_EQ(planted(), 0);
}

TEST_F(LandingTest, FruitIsTiltedUpTo44DegreesAboutXAndZAndGoesAtOnce) {
  addGround();
  auto seed = seedTemplate("FruitSeed");
  seed->root().addComponent<KOVA_DropSeedFruit>().SpawnGrowObject = plants;
  // Lays the seeds out on a grid of 8 by 5 at 1 m spacing, from (0, 0) to (7, 4), so that they
  // land apart from each other.
  for (int i = 0; i < 40; ++i) drop(seed, Vec3(static_cast<float>(i % 8), 0.0f, static_cast<float>(i / 8)));
  runFrames(2);
  EXPECT_EQ(clones("FruitSeed"), 0);
  const auto grown = allPlants();
  ASSERT_EQ(grown.size(), 40u);
  int tilted = 0;
  for (SceneObject* p : grown) {
    // The clamp keeps a rounding error just above 1 from turning the arc cosine into NaN. Two
    // tilts of 44 degrees combine to acos(cos 44 * cos 44), about 58.8 degrees, which the bound of
    // 63 allows.
    const float tilt = glm::degrees(std::acos(std::clamp((p->transform().rotation() * kUp).y, -1.0f, 1.0f)));
    EXPECT_LE(tilt, 63.0f);  // 44 about X and 44 about Z at most
    tilted += tilt > 1.0f;
  }
  EXPECT_GT(tilted, 30);
  // Shows that the fourth template is in the draw. With four equal chances, 40 seeds without a
  // single Fruit would happen about once in 100,000 runs.
  EXPECT_GT(clones("Fruit"), 0);
}

TEST_F(LandingTest, VisSeedsGrowAndGoAFrameLaterAndLoseNothingInALostSeedZone) {
  addGround();
  // Placed 100 m away so that it cannot touch the two seeds meant to grow.
  addGround("Destroyzone").transform().translate(Vec3(100.0f, 0.0f, 0.0f));
  auto vis = seedTemplate("Vis");
  vis->root().addComponent<KOVA_VisSeed>().SpawnGrowObject = plants;
  auto visDrop = seedTemplate("VisDrop");
  visDrop->root().addComponent<KOVA_VisDropSeed>().SpawnGrowObject = plants;
  drop(vis, Vec3(0.0f));
  drop(visDrop, Vec3(1.0f, 0.0f, 0.0f));
  drop(vis, Vec3(100.0f, 0.0f, 0.0f));
  while (planted() < 2 && engine.time().time < 1.0) runFrames(1);
  ASSERT_EQ(planted(), 2);
  // Three seeds: the two that have just grown a plant and the one in the distant zone.
  EXPECT_EQ(clones("Vis") + clones("VisDrop"), 3) << "they stay for one frame";
  runFrames(1);
  EXPECT_EQ(clones("Vis") + clones("VisDrop"), 1) << "the seed in the lost-seed zone is left alone";
  EXPECT_EQ(clones("Fruit"), 0);
}

// ---- Lifetimes ----

TEST_F(GrowthTest, ALifetimeEndsOnTheFirstFrameWithItsDelayOfFrameTimePassed) {
  SceneObject& o = scene().createObject("Timed");
  o.addComponent<KOVA_KillTimer>();
  Ref<SceneObject> alive(o);
  runFrames(639);  // 639/64 s, just short of 10 s counted from its first frame
  EXPECT_TRUE(alive);
  // Frame 640 brings the time to 640/64 = 10 s. A frame of 1/64 s is exact in binary, so no
  // rounding can shift the limit by a frame.
  runFrames(1);
  EXPECT_FALSE(alive);
}

TEST_F(GrowthTest, ANoneOrNegativeLifetimeEndsOnTheFirstFrameWithItsEffect) {
  SceneObject& o = scene().createObject("Timed");
  o.transform().setPosition(Vec3(0.0f, 3.0f, 0.0f));
  auto& timer = o.addComponent<KillTimerPlusEffect>();
  // A negative delay counts as already over; it does not mean an endless life.
  timer.killDelay = -1.0f;
  timer.DestroyEffect = effect;
  Ref<SceneObject> alive(o);
  runFrames(1);
  EXPECT_FALSE(alive);
  ASSERT_EQ(clones("Effect"), 1);
  EXPECT_EQ(clonesOf("Effect")[0]->transform().position(), Vec3(0.0f, 3.0f, 0.0f));
}

// One zone serves both halves under different tags. First a solid ball and a trigger fall onto it
// and only the ball ends, then the zone is retagged and a planet, which needs just the trigger
// contact, ends in it.
TEST_F(GrowthTest, KillzonesNeedASolidCollisionAndPlanetZonesATrigger) {
  SceneObject& zone = addGround("Killzone");
  auto ball = seedTemplate("Ball", 1.0f, true);
  ball->root().getComponent<SphereCollider>()->isTrigger = false;
  ball->root().addComponent<KOVA_ObjectDestroy>();
  auto ghost = seedTemplate("Ghost", 1.0f, true);
  ghost->root().addComponent<KOVA_ObjectDestroy>();
  engine.instantiate(ball->root(), Vec3(0.0f, 1.0f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Two metres to the side, so the two objects do not meet each other.
  engine.instantiate(ghost->root(), Vec3(2.0f, 1.0f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  runFor(1.0);
  EXPECT_EQ(clones("Ball"), 0);
  EXPECT_EQ(clones("Ghost"), 1);

  zone.setTag("PlanetDestroyzone");
  auto planet = seedTemplate("Planet");
  auto& destroy = planet->root().addComponent<KOVA_PlanetDestroy>();
  destroy.EffectOnDestroyZone = effect;
  destroy.EffectOnDestroyZoneBurst = effect;
  engine.instantiate(planet->root(), Vec3(0.0f, -0.2f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  runFrames(3);
  EXPECT_EQ(clones("Planet"), 0);
  // Both effect fields hold the same template, so the two clones stand for one of each.
  EXPECT_EQ(clones("Effect"), 2);
}

}  // namespace
}  // namespace fernway::testing
