/*
 * Flies bird flocks in a running engine and checks their limits in the air, their meshes, and how
 * landing spots call, hold and release birds. The FlockTest fixture sets up six birds and one spot
 * and runs a frame before each test, because the birds are made in a frame and not when the
 * component is added. The tests without that fixture build an engine from a fixed seed, so that
 * whole flights can be compared number for number. One of them reduces a flight to a digest and
 * compares it with a stored value.
 */
#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/scene_object.hpp"
#include "platform/flock/flock.hpp"
#include "platform/render/renderers.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

class FlockTest : public EngineFixture {
 protected:
  // Members are initialised in this order, after the base class. makeFlock uses only the engine of
  // the base, so it can be called this early.
  BirdFlock& flock = makeFlock(6);
  SceneObject& perch = scene().createObject("Perch");
  LandingSpot& spot = perch.addComponent<LandingSpot>();

  FlockTest() {
    perch.transform().setPosition(Vec3(1.0f, 1.5f, 2.0f));
    runFrames(1);
  }
  BirdFlock& makeFlock(int count) {
    auto& f = scene().createObject("Flock").addComponent<BirdFlock>();
    // Must be set before the first frame, which makes the birds.
    f.count = count;
    return f;
  }
  // Seconds until the spot's bird sits, at most `limit`.
  double untilSitting(double limit) {
    // A bird that never sits ends the loop at the limit. The result is then at least `limit`, so
    // callers check that it is below.
    const double start = engine.time().time;
    while (!spot.occupied() && engine.time().time - start < limit) runFrames(1);
    return engine.time().time - start;
  }
};

TEST_F(FlockTest, BirdsFlyAboutTheirHomeArea) {
  ASSERT_EQ(flock.birdCount(), 6u);
  runFor(30.0);
  for (std::size_t i = 0; i < flock.birdCount(); ++i) {
    EXPECT_EQ(flock.state(i), BirdFlock::State::Flying);
    // The flock's object is never moved from the origin, so the length of x and z is the distance
    // from the centre of the home area.
    const Vec3 p = flock.position(i);
    // The home pull is soft: a bird may overshoot a little, never wander off.
    EXPECT_LT(std::hypot(p.x, p.z), flock.homeRadius + 4.0f) << i;
    EXPECT_GT(p.y, flock.minHeight - 2.0f) << i;
    EXPECT_LT(p.y, flock.maxHeight + 2.0f) << i;
  }
}

TEST_F(FlockTest, AWingMeshMakesEachBirdABodyAndTwoWingsOfTheirOwnMeshes) {
  auto body = std::make_shared<Mesh>("Body");
  auto wing = std::make_shared<Mesh>("Wing");
  // The meshes are given before the frame that makes the birds. A wing mesh has to be set even
  // earlier, before this is called. The children returned are the birds, one each.
  const auto birdsOf = [&](BirdFlock& f) {
    f.birdMesh = body;
    f.birdSize = 0.2f;
    runFrames(1);
    return f.transform().children();
  };
  BirdFlock& boxes = makeFlock(1);
  const auto boxBird = birdsOf(boxes);
  ASSERT_EQ(boxBird.size(), 1u);
  EXPECT_NE(boxBird[0]->find("Head"), nullptr) << "without a wing mesh the head is a piece of its own";
  BirdFlock& modelled = makeFlock(1);
  modelled.wingMesh = wing;
  const auto bird = birdsOf(modelled);
  ASSERT_EQ(bird.size(), 1u);
  EXPECT_EQ(bird[0]->find("Head"), nullptr);
  EXPECT_EQ(bird[0]->find("Body")->object().getComponent<MeshFilter>()->sharedMesh, body);
  EXPECT_EQ(bird[0]->find("Body")->localScale(), Vec3(0.2f));
  for (const char* side : {"LeftWing", "RightWing"}) {
    Transform* feathers = bird[0]->find(side)->find("Feathers");
    ASSERT_NE(feathers, nullptr) << side;
    EXPECT_EQ(feathers->object().getComponent<MeshFilter>()->sharedMesh, wing) << side;
  }
  // The left wing is the right one turned over: it reaches out to the left.
  const Vec3 leftTip = bird[0]->find("LeftWing")->find("Feathers")->transformPoint(Vec3(1, 0, 0));
  // Both tips go out to world space and back into the bird's own space, so the side they are on
  // doesn't depend on where the bird is heading.
  const Vec3 rightTip = bird[0]->find("RightWing")->find("Feathers")->transformPoint(Vec3(1, 0, 0));
  EXPECT_LT(bird[0]->inverseTransformPoint(leftTip).x, 0.0f);
  EXPECT_GT(bird[0]->inverseTransformPoint(rightTip).x, 0.0f);
}

TEST_F(FlockTest, ACalledBirdLandsOnTheSpotFollowsItAndLeavesWhenReleased) {
  spot.CallBird();
  EXPECT_TRUE(spot.called());
  // The bird is chosen during the call, without a frame in between; -1 would mean that none was
  // free.
  const int bird = flock.birdOf(spot);
  ASSERT_GE(bird, 0);
  EXPECT_LT(untilSitting(10.0), 10.0);
  const auto b = static_cast<std::size_t>(bird);
  perch.transform().translate(Vec3(0.5f, 0.2f, 0.0f));  // carried along, as on a branch in a hand
  runFrames(1);
  EXPECT_LT(glm::distance(flock.position(b), perch.transform().position()), 1e-4f);

  spot.ReleaseBird();
  EXPECT_EQ(flock.birdOf(spot), -1);
  EXPECT_EQ(flock.state(b), BirdFlock::State::TakingOff);
  // The height is taken at the moment of release, while the bird is still on the perch. After 0.5
  // s it must be 0.3 higher, and after 1.5 s in all it is back to flying.
  const float before = flock.position(b).y;
  runFor(0.5);
  EXPECT_GT(flock.position(b).y, before + 0.3f);  // up and away
  runFor(1.0);
  EXPECT_EQ(flock.state(b), BirdFlock::State::Flying);  // with the flock again
}

// A spot in a tree calls its own birds: one comes after the wait, sits its time from the landing
// on, flies off, and after another wait the next one comes.
TEST_F(FlockTest, ASpotWithAVisitTimeIsVisitedByItselfAgainAndAgain) {
  SceneObject& branch = scene().createObject("TreePerch");
  branch.transform().setPosition(Vec3(-2.0f, 3.0f, 1.0f));
  LandingSpot& tree = branch.addComponent<LandingSpot>();
  // Both ends of the range are equal, so the stay is 2 s and can be checked to within 0.05 s.
  tree.visitTime = Vec2(2.0f, 2.0f);
  runFor(1.5);
  EXPECT_FALSE(tree.called()) << "it waits first";
  int landings = 0, departures = 0;
  bool sat = false;
  double landedAt = 0.0;
  for (int i = 0; i < 64 * 30; ++i) {
    runFrames(1);
    // Compared with `sat` from the frame before, so a visit counts once however many frames it
    // lasts.
    if (tree.occupied() && !sat) {
      ++landings;
      landedAt = engine.time().time;
    }
    if (!tree.occupied() && sat) {
      ++departures;
      EXPECT_NEAR(engine.time().time - landedAt, 2.0, 0.05) << "it sits its time";
    }
    sat = tree.occupied();
  }
  EXPECT_GE(landings, 3);
  // One fewer than the landings, since the last bird may still be sitting when the loop ends.
  EXPECT_GE(departures, 2);
  EXPECT_FALSE(spot.called()) << "a spot without a visit time is left alone";
}

TEST_F(FlockTest, EachSpotGetsItsOwnBirdAndASpotWithoutAFreeBirdWaitsForOne) {
  std::vector<LandingSpot*> spots{&spot};
  // Six more spots beside the fixture's own make seven for six birds. They are called in order, so
  // the last one goes without.
  for (int i = 0; i < 6; ++i) {
    SceneObject& o = scene().createObject("More");
    o.transform().setPosition(Vec3(static_cast<float>(i) * 0.3f, 1.0f, 0.0f));
    spots.push_back(&o.addComponent<LandingSpot>());
  }
  runFrames(1);
  for (LandingSpot* s : spots) s->CallBird();
  std::vector<int> birds;
  for (LandingSpot* s : spots) birds.push_back(flock.birdOf(*s));
  EXPECT_EQ(birds.back(), -1);  // six birds, seven spots
  // Both loops stop before the last entry, which is the -1 checked above.
  for (std::size_t i = 0; i + 1 < birds.size(); ++i) {
    ASSERT_GE(birds[i], 0);
    for (std::size_t k = i + 1; k + 1 < birds.size(); ++k) EXPECT_NE(birds[i], birds[k]);
  }
  // The last spot is still waiting from its earlier call and isn't called again. It gets the bird
  // given up here, as that is the only free one.
  spots.front()->ReleaseBird();
  runFor(1.5);  // the released bird takes off, then is free again
  EXPECT_EQ(flock.birdOf(*spots.back()), birds.front());
}

TEST_F(FlockTest, ADestroyedSpotLetsItsBirdGo) {
  spot.CallBird();
  const int bird = flock.birdOf(spot);
  ASSERT_GE(bird, 0);
  engine.destroy(perch);
  // The perch is torn down at the end of the first frame, and the second gives the flock a frame
  // without the spot.
  runFrames(2);
  EXPECT_NE(flock.state(static_cast<std::size_t>(bird)), BirdFlock::State::Approaching);
}

TEST(FlockDeterminism, TheSameSeedFliesTheSameFlock) {
  const auto run = [](std::uint64_t seed) {
    Engine engine(seed);
    engine.resetScene("Sky");
    auto& flock = engine.scene().createObject("Flock").addComponent<BirdFlock>();
    flock.count = 12;
    for (int i = 0; i < 200; ++i) engine.runFrame(1.0f / 64.0f);
    std::vector<float> out;
    for (std::size_t b = 0; b < flock.birdCount(); ++b) {
      const Vec3 p = flock.position(b);
      out.insert(out.end(), {p.x, p.y, p.z});
    }
    return out;
  };
  // The positions are compared exactly, without a tolerance. The second check makes sure that the
  // seed has an effect at all.
  EXPECT_EQ(run(5), run(5));
  EXPECT_NE(run(5), run(6));
}

// A dense flock flown for five seconds, its spots calling and releasing birds: the digest of
// every bird's position, bit for bit, as the flock steered when each bird looked at every other.
struct Flight {
  const char* name;
  float neighbourRadius;
  std::uint64_t digest;
};

// The digests hold only for the exact floating-point results. Even a reordered sum in the steering
// can change them; a failing test prints the digest it got.
const Flight kFlights[] = {
    {"Default", 2.0f, 15863318530524668383ull},
    {"NoNeighbours", 0.0f, 7464510077115313163ull},
    {"EveryoneANeighbour", 50.0f, 9930558133396430042ull},
    {"SmallCells", 0.3f, 12313877420562573552ull},
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Flight& flight, std::ostream* out) { *out << flight.name; }

class FlockFlightTest : public ::testing::TestWithParam<Flight> {};

TEST_P(FlockFlightTest, NeighboursSteerTheFlockAsWhenEachBirdLookedAtAllTheOthers) {
  Engine engine(11);
  engine.resetScene("Sky");
  auto& flock = engine.scene().createObject("Flock").addComponent<BirdFlock>();
  // 300 birds within a home radius of 4 crowd together, so the neighbour radius makes a real
  // difference to the flight.
  flock.count = 300;
  flock.homeRadius = 4.0f;
  flock.neighbourRadius = GetParam().neighbourRadius;
  std::vector<LandingSpot*> spots;
  for (int i = 0; i < 4; ++i) {
    SceneObject& perch = engine.scene().createObject("Perch");
    perch.transform().setPosition(Vec3(0.3f * static_cast<float>(i), 1.5f, 2.0f));
    spots.push_back(&perch.addComponent<LandingSpot>());
  }
  std::uint64_t digest = 1469598103934665603ull;
  // 360 frames of 1/72 s make the five seconds. Calls fall in frames 10, 130 and 250, releases in
  // 100, 220 and 340.
  for (int frame = 0; frame < 360; ++frame) {
    for (LandingSpot* spot : spots) {
      if (frame % 120 == 10) spot->CallBird();
      if (frame % 120 == 100) spot->ReleaseBird();
    }
    engine.runFrame(1.0f / 72.0f);
  }
  for (std::size_t b = 0; b < flock.birdCount(); ++b) {
    const Vec3 p = flock.position(b);
    // Mixes in the bits of each float, xor first and then multiply, so that a change in the last
    // bit or in the order of the birds changes the digest. The unsigned product may wrap.
    for (const float f : {p.x, p.y, p.z}) digest = (digest ^ std::bit_cast<std::uint32_t>(f)) * 1099511628211ull;
  }
  EXPECT_EQ(digest, GetParam().digest) << "the flock flew differently: digest " << digest;
}

INSTANTIATE_TEST_SUITE_P(Radii, FlockFlightTest, ::testing::ValuesIn(kFlights),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace fernway::testing
