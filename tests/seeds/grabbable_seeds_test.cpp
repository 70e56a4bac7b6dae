/*
 * Exercises seeds that a hand picks up and lets go, budgets that cap spawned objects, food that
 * displaces other food, and clusters of copies. The seed tests share one path: seed() clones a
 * prepared template, pickUp() and Drop() play the hand, and engine time is advanced before clones,
 * log lines and analytics events are counted. Fields are set before the frame or pick-up that puts
 * them to use, so that order matters when a test is changed. Objects that may be destroyed are
 * watched through a Ref, which then tests false, where a plain reference would dangle.
 */
#include "seeds/grabbable_seeds.hpp"

#include <set>
#include <string>

#include "environment/time_of_day.hpp"
#include "hands/grab_object.hpp"
#include "platform/herd/herd_agent.hpp"
#include "platform/services/analytics.hpp"
#include "seeds_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway {
namespace {

using testing::SeedsFixture;

// Shared by the seed tests and, through inheritance, by the weather, simple-seed and food tests.
// The hand is a bare object; pickUp() moves its transform and hands that to the grab component.
class GrabbableSeedTest : public SeedsFixture {
 protected:
  Analytics& analytics = engine.install<Analytics>();
  AssetRef<Template> clover = makeTemplate("Clover");
  AssetRef<Template> puff = makeTemplate("Puff");
  SceneObject& hand = scene().createObject("Hand");

  // A grabbable seed named like a copy of the template "Orb", resting `height` m above the ground
  // (its ball is 0.06 m, its trigger 0.075 m), falling unless `gravity` is false.
  SeedScript& seed(float height = 0.06f, bool gravity = true) {
    AssetRef<Template> orb = makeTemplate("Orb");
    SceneObject& root = orb->root();
    root.addComponent<SphereCollider>().radius = 0.06f;
    SphereCollider& feeler = root.addComponent<SphereCollider>();
    feeler.isTrigger = true;
    // The trigger reaches 0.015 m beyond the solid ball (0.075 - 0.06), so it can overlap a
    // surface on which the ball is only resting.
    feeler.radius = 0.075f;
    root.addComponent<Rigidbody>().useGravity = gravity;
    root.addComponent<VRGrabObject>();
    SeedScript& t = root.addComponent<SeedScript>();
    t.thingsToSpawn = {clover};
    t.searchTag = "growcol";
    SceneObject& o = engine.instantiate(root, Vec3(0.0f, height, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    // The component returned belongs to the clone, not to the template, so fields a test sets on
    // it affect this one seed.
    return *o.getComponent<SeedScript>();
  }
  VRGrabObject& grab(SeedScript& s) { return *s.object().getComponent<VRGrabObject>(); }
  // Picks the seed up at `at` (after its first frame, when it listens for pick-ups).
  void pickUp(SeedScript& s, const Vec3& at) {
    runFrames(1);
    hand.transform().setPosition(at);
    grab(s).PickUp(hand.transform());
    // The seed is placed by hand as well, so the test knows its exact position without relying on
    // the grab to carry it there.
    s.transform().setPosition(at);
  }
  // Matches the whole name and stops at the first hit; it says that an event was sent, not how
  // often. Tests that care about the number look at analytics.sent() directly.
  bool sent(const std::string& name) const {
    for (const AnalyticsEvent& e : analytics.sent()) {
      if (e.name == name) return true;
    }
    return false;
  }
  // Counts warnings by a piece of their text, so a test can demand exactly one line and catch a
  // message repeated every frame.
  std::size_t warnings(std::string_view text) { return engine.log().count(LogLevel::Warning, text); }
};

// Two phases on the same seed: first it drops onto the ground untouched and must stay locked and
// whole, then one pick-up unlocks it and the next landing uses it up. The first phase matters
// because the ground contact is the same in both.
TEST_F(GrabbableSeedTest, ASeedNeverPickedUpDoesNotSproutOnItsTagButDoesAfterOnePickUp) {
  addGround();
  Ref<SeedScript> s(&seed(0.5f));
  runFor(1.0);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->locked);
  EXPECT_EQ(clones("Clover"), 0);
  EXPECT_TRUE(analytics.sent().empty());

  pickUp(*s, Vec3(1.0f, 1.0f, 2.0f));
  EXPECT_FALSE(s->locked);
  runFrames(2);
  grab(*s).Drop();
  runFor(1.0);
  EXPECT_FALSE(s) << "used up by the sprouting";
  ASSERT_EQ(clones("Clover"), 1);
  const SceneObject& plant = *clonesOf("Clover")[0];
  // Only x and z are compared, with the point of release at x = 1, z = 2; the height depends on
  // where the seed met the ground.
  EXPECT_NEAR(plant.transform().position().x, 1.0f, 0.05f);
  EXPECT_NEAR(plant.transform().position().z, 2.0f, 0.05f);
  ASSERT_EQ(analytics.sent().size(), 1u);
  // The clone is called 'Orb(Clone)', but the event name carries no clone marker.
  EXPECT_EQ(analytics.sent()[0].name, "Orb Orb");
  EXPECT_EQ(warnings("SpawnedObjectSystem"), 1u) << "no budgets in this scene: one line naming the seed";
  EXPECT_TRUE(engine.log().contains("SeedScript on 'Orb(Clone)': the scene has no SpawnedObjectSystem"));
}

TEST_F(GrabbableSeedTest, TheFirstPickUpGivesTwentySecondsWhetherHeldOrNot) {
  Ref<SeedScript> s(&seed(1.0f, false));
  // Longer than the 20 s lifetime, to show that the countdown has not started before the pick-up.
  // Without gravity or ground, nothing else can end the seed.
  runFor(30.0);
  ASSERT_TRUE(s) << "a seed never picked up stays";
  pickUp(*s, Vec3(0.0f, 1.0f, 0.0f));
  // The seed is not dropped in this test, so the countdown runs while it is held. The checks at
  // 19.9 s and 20.1 s bracket the limit.
  runFor(19.9);
  EXPECT_TRUE(s);
  runFor(0.2);
  EXPECT_FALSE(s);
  EXPECT_EQ(clones("Clover"), 0);
}

// No ground is added, so only the timer can cause the sprouting. With a release at 0 s and another
// at about 2 s, the plant is due at 3 s; a timer restarted by the second release would give about
// 5 s.
TEST_F(GrabbableSeedTest, ATimedSeedSproutsItsDelayAfterItsFirstReleaseWhereverItIs) {
  SeedScript& s = seed(2.0f, false);
  s.isTimedSpawn = true;
  s.timeSpawn = 3.0f;
  s.offset = Vec3(0.0f, 0.5f, 0.0f);
  Ref<SeedScript> alive(&s);
  pickUp(s, Vec3(0.0f, 2.0f, 0.0f));
  runFrames(1);
  grab(s).Drop();
  const double released = engine.time().time;
  runFor(1.0);
  // Taken and let go again: the first release still counts, the second changes nothing.
  pickUp(s, Vec3(0.0f, 2.0f, 0.0f));
  runFor(1.0);
  grab(s).Drop();
  // The small tolerance keeps rounding in the summed time from adding a frame. The frame that
  // reaches 3 s is not checked inside the loop, so the sprout may come on it or on the one after.
  while (engine.time().time < released + 3.0 - 1e-9) {
    EXPECT_EQ(clones("Clover"), 0);
    runFrames(1);
  }
  runFrames(1);
  EXPECT_FALSE(alive);
  ASSERT_EQ(clones("Clover"), 1);
  // 2.0 m of height plus the 0.5 m offset.
  EXPECT_NEAR(clonesOf("Clover")[0]->transform().position().y, 2.5f, 0.05f) << "in mid-air, plus the offset";
  // Runs to about 7 s after the first release, well past the 5 s at which a second timer would
  // have produced another plant.
  runFor(4.0);
  EXPECT_EQ(clones("Clover"), 1);
}

class WorldChangeSeedTest : public GrabbableSeedTest {
 protected:
  SceneObject& switches = scene().createObject("Switches");
  SceneObject& rain = scene().createObject("Rain");
  SceneObject& clouds = scene().createObject("Clouds");
  // Members are initialised in the order they are declared, so this one must stay below switches,
  // rain and clouds, which the lambda uses.
  KOVA_Toggle_Weather& weather = [this]() -> KOVA_Toggle_Weather& {
    auto& w = switches.addComponent<KOVA_Toggle_Weather>();
    w.toggleObject = rain;
    w.toggleStaticObject = clouds;
    return w;
  }();
};

TEST_F(WorldChangeSeedTest, RisesFasterAndFasterFromItsReleaseAndSwitchesTheWeatherLater) {
  SeedScript& s = seed(1.0f, false);
  s.toggleWeather = true;
  s.addYVector = 0.01f;
  s.explodeTime = 2;
  s.particlePoof = puff;
  s.poofDeathTime = 0.5f;
  Ref<SeedScript> alive(&s);
  pickUp(s, Vec3(0.0f, 1.0f, 0.0f));
  runFrames(3);
  // rising() is already true in the hand, so it does not mean that the height is changing; the
  // movement waits for the release.
  EXPECT_TRUE(s.rising());
  EXPECT_NEAR(s.transform().position().y, 1.0f, 1e-5f) << "held: it does not rise";
  grab(s).Drop();
  const double released = engine.time().time;
  const float y0 = s.transform().position().y;
  runFor(0.5);
  const float y1 = s.transform().position().y;
  runFor(0.5);
  const float y2 = s.transform().position().y;
  EXPECT_GT(y1, y0);
  // With the speed growing by equal steps, distance goes with the square of time: the second half
  // second covers nearly three times the first. Constant speed would give a ratio of 1, so 2
  // separates the two with room on both sides.
  EXPECT_GT(y2 - y1, 2.0f * (y1 - y0)) << "the speed grows by its start value every step";
  // Grabbed during the rise: it stops, but the switch still comes on time.
  pickUp(s, s.transform().position());
  // Read after the pick-up, because pickUp() runs one frame before it grabs and the seed is still
  // rising in it.
  const float heldAt = s.transform().position().y;
  runFor(0.5);
  EXPECT_NEAR(s.transform().position().y, heldAt, 1e-5f);
  // About 1.5 s have passed since the release, so this watches the last half second before
  // explodeTime and would catch a switch that came early. Grabbing the seed again must not
  // postpone it either.
  while (engine.time().time < released + 2.0 - 1e-9) {
    EXPECT_FALSE(weather.pressed);
    runFrames(1);
  }
  runFrames(1);
  EXPECT_TRUE(weather.pressed);
  EXPECT_TRUE(rain.activeSelf());
  EXPECT_FALSE(alive);
  EXPECT_EQ(clones("Clover"), 0) << "a world-change seed never sprouts";
  EXPECT_EQ(clones("Puff"), 1);
  EXPECT_TRUE(sent("Orb Orb"));
  runFor(0.6);
  EXPECT_EQ(clones("Puff"), 0) << "the puff ends after poofDeathTime";
}

// With both flags set the time of day takes precedence. The scene has a weather switch but none
// for day and night, so the seed logs one line, leaves the weather alone and still reports its
// event.
TEST_F(WorldChangeSeedTest, BothSwitchFlagsFlipOnlyDayAndNightAndAMissingSwitchIsOneLine) {
  SeedScript& s = seed(1.0f, false);
  s.toggleTimeOfDay = true;
  s.toggleWeather = true;
  s.explodeTime = 1;
  pickUp(s, Vec3(0.0f, 1.0f, 0.0f));
  grab(s).Drop();
  runFor(1.2);
  EXPECT_FALSE(weather.pressed);
  EXPECT_EQ(warnings("SeedScript on 'Orb(Clone)': the scene has no KOVA_Toggle_TimeOfDay"), 1u);
  EXPECT_TRUE(sent("Orb Orb"));
}

// The landing uses the seed up even though there was nothing to grow, so an empty list does not
// leave it lying about or warning again.
TEST_F(GrabbableSeedTest, AnEmptyListSproutsNothingWithOneLineNamingTheSeed) {
  addGround();
  SeedScript& s = seed(0.5f);
  s.thingsToSpawn.clear();
  Ref<SeedScript> alive(&s);
  pickUp(s, Vec3(0.0f, 1.0f, 0.0f));
  grab(s).Drop();
  runFor(1.0);
  EXPECT_FALSE(alive);
  EXPECT_EQ(warnings("SeedScript on 'Orb(Clone)': thingsToSpawn is empty"), 1u);
}

struct NameCase {
  std::string name, expected;
};
class TemplateNameTest : public ::testing::TestWithParam<NameCase> {};
// The marker is removed wherever it stands, not just at the end: 'A(Clone)B(Clone)' becomes 'AB'.
// A name that is nothing but the marker becomes empty, and the unclosed '(Clone' stays as it is.
TEST_P(TemplateNameTest, EveryCloneIsDropped) { EXPECT_EQ(templateNameOf(GetParam().name), GetParam().expected); }
// Tests are named by index because GoogleTest accepts only letters, digits and underscores, and
// the names under test contain brackets and spaces.
INSTANTIATE_TEST_SUITE_P(Names, TemplateNameTest,
                         ::testing::Values(NameCase{"Orb", "Orb"}, NameCase{"Orb(Clone)", "Orb"},
                                           NameCase{"Orb(Clone)(Clone)", "Orb"}, NameCase{"A(Clone)B(Clone)", "AB"},
                                           NameCase{"(Clone)", ""}, NameCase{"Orb (Clone", "Orb (Clone"}),
                         [](const auto& p) { return "case" + std::to_string(p.index); });

class SimpleSeedTest : public GrabbableSeedTest {};

// Unlike the grabbable seed, this one sprouts with no pick-up. The second half uses an object with
// no collider, which can touch nothing and so must end by its lifetime alone.
TEST_F(SimpleSeedTest, SproutsOnItsTagWithThePoofAndIsGoneAfterTwentySecondsOtherwise) {
  addGround();
  AssetRef<Template> simple = makeTemplate("Simple");
  simple->root().addComponent<Rigidbody>();
  simple->root().addComponent<SphereCollider>().isTrigger = true;
  SimpleSeed& t = simple->root().addComponent<SimpleSeed>();
  t.thingsToSpawn = {clover};
  t.searchTag = "growcol";
  t.particlePoof = puff;
  t.poofDeathTime = 1.0f;
  t.isHighAsset = true;
  engine.instantiate(simple->root(), Vec3(0.0f, 1.0f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Added after the seed but before any frame has run, so it is in the scene by the time the seed
  // sprouts and registers its plant.
  SceneObject& budgetsObject = scene().createObject("Budgets");
  SpawnedObjectSystem& budgets = budgetsObject.addComponent<SpawnedObjectSystem>();
  runFor(1.0);
  EXPECT_EQ(clones("Clover"), 1);
  // The puff lasts 1 s from the sprouting, which happens some time into the 1 s run, so it is
  // still there.
  EXPECT_EQ(clones("Puff"), 1);
  EXPECT_EQ(budgets.highAssetList.size(), 1u);
  EXPECT_TRUE(budgets.lowAssetList.empty());
  EXPECT_TRUE(analytics.sent().empty()) << "a simple seed reports nothing";

  SceneObject& idle = scene().createObject("Idle");
  idle.addComponent<SimpleSeed>();
  Ref<SceneObject> idleRef(&idle);
  runFor(19.9);
  EXPECT_TRUE(idleRef);
  runFor(0.2);
  EXPECT_FALSE(idleRef);
}

struct BudgetCase {
  const char* name;
  bool high;
  int maxObjects, registrations, kept;
};
class BudgetTest : public SeedsFixture, public ::testing::WithParamInterface<BudgetCase> {};

// Reaching the size is what removes the oldest, so a list settles at one below it: with a size of
// 10, nine registrations all stay, and the tenth brings the list to ten and then back to nine. A
// size of 1 therefore keeps nothing.
TEST_P(BudgetTest, AFullBudgetDestroysItsOldestKeepingOneFewerThanItsSize) {
  const BudgetCase& c = GetParam();
  SpawnedObjectSystem& budgets = scene().createObject("Budgets").addComponent<SpawnedObjectSystem>();
  (c.high ? budgets.highMaxObjects : budgets.lowMaxObjects) = c.maxObjects;
  runFrames(1);
  std::vector<Ref<SceneObject>> made;
  for (int i = 0; i < c.registrations; ++i) {
    SceneObject& o = scene().createObject(fmt::format("Thing{}", i));
    // The Ref does not keep the object alive, which lets it show later which objects the budget
    // destroyed.
    made.emplace_back(o);
    c.high ? budgets.AddHighAsset(o) : budgets.AddLowAsset(o);
  }
  // Gives the destruction requested by the budget a frame to take effect before the living are
  // counted.
  runFrames(1);
  const auto& list = c.high ? budgets.highAssetList : budgets.lowAssetList;
  EXPECT_EQ(static_cast<int>(list.size()), c.kept);
  int living = 0;
  for (const auto& m : made) living += m ? 1 : 0;
  EXPECT_EQ(living, c.kept);
  // The survivors must be the newest ones: with 100 registered and 29 kept, objects 0 to 70 are
  // gone and 71 to 99 live.
  for (int i = 0; i < c.registrations; ++i) EXPECT_EQ(static_cast<bool>(made[i]), i >= c.registrations - c.kept) << i;
}
INSTANTIATE_TEST_SUITE_P(Budgets, BudgetTest,
                         ::testing::Values(BudgetCase{"HighTenthRemovesTheOldest", true, 10, 10, 9},
                                           BudgetCase{"HighNineKeepsAll", true, 10, 9, 9},
                                           BudgetCase{"LowThirtyKeepsTwentyNine", false, 30, 30, 29},
                                           BudgetCase{"LowLongRun", false, 30, 100, 29},
                                           BudgetCase{"SizeOneKeepsNothing", true, 1, 3, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// Uses the parameterised fixture without a parameter, so GetParam() must not be called here.
TEST_F(BudgetTest, AnObjectDestroyedElsewhereKeepsItsEntryUntilItReachesTheFront) {
  SpawnedObjectSystem& budgets = scene().createObject("Budgets").addComponent<SpawnedObjectSystem>();
  budgets.highMaxObjects = 3;
  runFrames(1);
  SceneObject& a = scene().createObject("A");
  SceneObject& b = scene().createObject("B");
  budgets.AddHighAsset(a);
  budgets.AddHighAsset(b);
  engine.destroy(a);
  runFrames(1);
  ASSERT_EQ(budgets.highAssetList.size(), 2u);
  EXPECT_FALSE(budgets.highAssetList[0]);
  SceneObject& c = scene().createObject("C");
  Ref<SceneObject> bRef(&b);
  // The size is 3, so this third entry makes the list full and the front one goes. That is the
  // dead entry of A; had it been dropped at A's destruction, the list would now hold just B and C.
  budgets.AddHighAsset(c);
  runFrames(1);
  EXPECT_TRUE(bRef) << "the dead entry went, destroying nothing living";
  EXPECT_EQ(budgets.highAssetList.size(), 2u);
}

class FoodTest : public GrabbableSeedTest {
 protected:
  AssetRef<Template> wilt = makeTemplate("Wilt");
  // The flags are set after the component is added but before a frame runs, and the tests see
  // their effect on the next frame.
  SpawnedObject& food(const std::string& name, bool only) {
    SceneObject& o = scene().createObject(name);
    SpawnedObject& f = o.addComponent<SpawnedObject>();
    f.isFood = true;
    f.isOnlyFood = only;
    f.deathEffect = wilt;
    return f;
  }
};

// Food is ended by an only-food that arrives, whatever its own kind: B ends A, then C ends B. A is
// not an only-food, so starting in the same frame as B it does B no harm.
TEST_F(FoodTest, OnlyFoodEndsEveryOtherFoodWithItsEffectAndDrawsEveryHerdAgent) {
  HerdAgent& sheep1 = scene().createObject("Sheep1").addComponent<HerdAgent>();
  HerdAgent& sheep2 = scene().createObject("Sheep2").addComponent<HerdAgent>();
  Ref<SceneObject> a(&food("A", false).object());
  Ref<SceneObject> b(&food("B", true).object());
  SceneObject& plain = scene().createObject("Plain");
  plain.addComponent<SpawnedObject>();
  runFrames(1);
  EXPECT_FALSE(a) << "B, an only-food, ends the food that was there";
  EXPECT_TRUE(b);
  EXPECT_EQ(clones("Wilt"), 1);
  SpawnedObject& c = food("C", true);
  runFrames(1);
  EXPECT_FALSE(b) << "an only-food is ended like any other food";
  EXPECT_TRUE(c.object().getComponent<SpawnedObject>());
  EXPECT_TRUE(plain.getComponent<SpawnedObject>()) << "what is not food stays";
  // The effect left by A is still within its 2 s, so it is counted along with the one left by B.
  EXPECT_EQ(clones("Wilt"), 2);
  // Compared by address: both agents must follow C itself, the latest only-food, and not the
  // transform of B that is gone.
  EXPECT_EQ(sheep1.foodTarget.get(), &c.transform());
  EXPECT_EQ(sheep2.foodTarget.get(), &c.transform());
  runFor(2.1);
  EXPECT_EQ(clones("Wilt"), 0) << "death effects end after 2 s";
}

// canDie switches the lifetime on, and the checks at 0.9 s and 1.1 s bracket its 1 s. The missing
// effect costs a warning but does not stop the object from ending.
TEST_F(FoodTest, ALifetimeEndsTheObjectAndAMissingEffectIsOneLine) {
  SpawnedObject& f = scene().createObject("Short").addComponent<SpawnedObject>();
  f.canDie = true;
  f.deathTime = 1.0f;
  Ref<SceneObject> alive(&f.object());
  runFor(0.9);
  EXPECT_TRUE(alive);
  runFor(0.2);
  EXPECT_FALSE(alive);
  EXPECT_EQ(warnings("SpawnedObject on 'Short': no deathEffect"), 1u);
}

struct ClusterCase {
  const char* name;
  bool sphere;
  Vec2 amount;
  // The exact set of child counts that the runs must produce between them.
  std::set<int> counts;
};
class ClusterTest : public SeedsFixture, public ::testing::WithParamInterface<ClusterCase> {};

TEST_P(ClusterTest, DrawsItsCountFromMinimumToMaximumExcludedAndSpreadsWithinItsRadius) {
  const ClusterCase& c = GetParam();
  AssetRef<Template> flower = makeTemplate("Flower");
  std::set<int> seen;
  // Enough runs to see every count: if three counts are equally likely, the chance that one stays
  // unseen in 60 draws is below one in a billion.
  for (int run = 0; run < 60; ++run) {
    SceneObject& o = scene().createObject("Cluster");
    // Away from the origin, so that children spread around the world origin instead of the spawner
    // would fail the distance check.
    o.transform().setPosition(Vec3(10.0f, 2.0f, -4.0f));
    ClusterSpawner& spawner = o.addComponent<ClusterSpawner>();
    spawner.spawnableObject = {flower};
    spawner.amount = c.amount;
    spawner.spherelike = c.sphere;
    spawner.radius = 2.0f;
    runFrames(1);
    const auto& children = o.transform().children();
    seen.insert(static_cast<int>(children.size()));
    for (const Transform* t : children) {
      const Vec3 d = t->position() - o.transform().position();
      EXPECT_LE(glm::length(d), 2.0f + 1e-4f);
      // A flat cluster may spread sideways only, so its children keep the spawner's exact height.
      if (!c.sphere) {
        EXPECT_FLOAT_EQ(d.y, 0.0f);
      }
    }
    engine.destroy(o);
    runFrames(1);
  }
  // Equality works both ways: it fails on a count outside the range, such as 6 for {3, 6}, and on
  // one that was not drawn. For {4, 4} the result is 4 although the maximum is otherwise excluded.
  EXPECT_EQ(seen, c.counts);
}
INSTANTIATE_TEST_SUITE_P(Clusters, ClusterTest,
                         ::testing::Values(ClusterCase{"ThreeToSixFlat", false, {3, 6}, {3, 4, 5}},
                                           ClusterCase{"ThreeToSixBall", true, {3, 6}, {3, 4, 5}},
                                           ClusterCase{"FourAndFour", false, {4, 4}, {4}},
                                           ClusterCase{"None", true, {0, 0}, {0}}),
                         [](const auto& p) { return std::string(p.param.name); });

// The amount asks for at least two children, so the absence of any comes from the empty list
// alone.
TEST_F(ClusterTest, AnEmptyListCreatesNothingWithOneLine) {
  SceneObject& o = scene().createObject("Cluster");
  o.addComponent<ClusterSpawner>().amount = Vec2(2.0f, 3.0f);
  runFrames(1);
  EXPECT_TRUE(o.transform().children().empty());
  EXPECT_EQ(engine.log().count(LogLevel::Warning, "ClusterSpawner on 'Cluster': spawnableObject is empty"), 1u);
}

}  // namespace
}  // namespace fernway
