// The shipped hand scripts on the meadow: pointing, birds on the held branch, the key and gate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hands/hands.hpp"
#include "platform/anim/clip_player.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/flock/flock.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/render/renderers.hpp"
#include "platform/xr/headset.hpp"
#include "shipped_run.hpp"

namespace fernway::testing {
namespace {

// Plays a shipped script in the meadow. The start declared here hides the inherited one and fills
// in the scene, so a test names just its script.
class MeadowHandsRun : public ShippedRunTest {
 protected:
  MeadowHandsRun() : ShippedRunTest(3) {}
  ::testing::AssertionResult start(const std::string& script) { return ShippedRunTest::start("Meadow", script); }
  // A function that returns a reference cannot use ASSERT. It throws instead, which fails the test
  // with the missing path in the message.
  SceneObject& find(const std::string& path) {
    SceneObject* o = engine().scene().findPath(path);
    if (!o) throw std::runtime_error("no " + path);
    return *o;
  }
  std::vector<LandingSpot*> perches(SceneObject& branch) {
    std::vector<LandingSpot*> out;
    for (const auto& spot : branch.getComponent<BranchGrabInfo>()->myLandingSpots) out.push_back(spot.get());
    return out;
  }
};

TEST_F(MeadowHandsRun, TheHandPointsAtOnceAndBirdsSitOnTheHeldBranchAndLeaveWhenItIsDropped) {
  ASSERT_TRUE(start("branch-birds.yaml"));
  Animator& hand = *find("PlayerRig/TrackingSpace/RightHandAnchor/RightHandModel").getComponent<Animator>();
  const int point = hand.layerIndex("Point Layer");
  runUntil(0.99);
  EXPECT_EQ(hand.layerWeight(point), 0.0f);  // the finger rests on the trigger
  // One frame of 1/72 s is added to the 0.05 s, since the change shows only in a frame that has
  // run: 1.0 + 0.05 + 0.014 is about 1.064 s.
  runUntil(1.0 + 0.05 + 1.0 / 72.0);         // lifted at 1.0: fully pointing within 0.05 s
  EXPECT_EQ(hand.layerWeight(point), 1.0f);

  SceneObject& branch = *engine().scene().find("Branch");
  BirdFlock& flock = *engine().scene().findFirst<BirdFlock>();
  runUntil(2.7);
  // Being held means being a child of the hand anchor, so the branch and its perches move with the
  // hand.
  ASSERT_EQ(branch.transform().parent(), &find("PlayerRig/TrackingSpace/RightHandAnchor").transform());
  runUntil(8.0);  // a few seconds after the pick-up
  for (LandingSpot* spot : perches(branch)) {
    EXPECT_TRUE(spot->occupied()) << spot->object().name();
    const int bird = flock.birdOf(*spot);
    // A negative number means no bird, and must be ruled out before the cast below turns it into a
    // huge index.
    ASSERT_GE(bird, 0);
    EXPECT_LT(glm::distance(flock.position(static_cast<std::size_t>(bird)), spot->transform().position()), 1e-3f);
  }
  runUntil(10.1);  // let go at 10.0
  // The perches must be free within 0.1 s of the drop, while the birds get until 12.0 s to be off.
  for (LandingSpot* spot : perches(branch)) EXPECT_FALSE(spot->occupied()) << spot->object().name();
  runUntil(12.0);
  std::size_t sitting = 0;
  // Counts over the whole flock and not just the birds from the branch, each comparison adding 0
  // or 1.
  for (std::size_t b = 0; b < flock.birdCount(); ++b) sitting += flock.state(b) == BirdFlock::State::Sitting;
  EXPECT_EQ(sitting, 0u);
}

TEST_F(MeadowHandsRun, TheKeyInTheLockOpensTheGateOnceAndCannotBeTakenOut) {
  ASSERT_TRUE(start("key-gate.yaml"));
  SceneObject& lock = find("GardenGate/Lock");
  VRGrabObject& key = *engine().scene().find("Key")->getComponent<VRGrabObject>();
  int opened = 0;
  // Counts calls instead of setting a flag, so that a second opening would show as 2 in the last
  // check.
  lock.getComponent<VRGrabThrowPocket>()->myEvent.addListener([&] { ++opened; });
  Transform& hinge = find("GardenGate/Hinge").transform();
  // Taken before the script moves anything, so the swing is measured from the closed position
  // whatever angle that is.
  const float closed = hinge.localEulerAngles().y;
  runUntil(3.1);
  EXPECT_EQ(opened, 0);
  runUntil(5.0);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(key.transform().parent(), &lock.transform());
  EXPECT_TRUE(key.isLocked);
  EXPECT_NEAR(deltaAngle(closed, hinge.localEulerAngles().y), -100.0f, 0.5f);
  runUntil(7.0);  // the hand reached for it and pulled away
  // The key is still a child of the lock and not of the hand, and the pull has not fired the event
  // a second time.
  EXPECT_EQ(key.transform().parent(), &lock.transform());
  EXPECT_EQ(opened, 1);
}

TEST_F(MeadowHandsRun, TheChestLidSwingsOpenByItsHandleAndShuttingItLocksTheStoneInside) {
  ASSERT_TRUE(start("chest.yaml"));
  VRGrabObject& stone = *engine().scene().find("Stone4")->getComponent<VRGrabObject>();
  Transform& lid = find("Chest/Lid").transform();
  runUntil(4.0);  // the hand has lifted the lid by its handle
  // The size of the angle is checked without its sign, so this holds whichever way the lid turns
  // about its hinge.
  EXPECT_GT(std::abs(deltaAngle(0.0f, lid.localEulerAngles().x)), 20.0f);
  // Together with the check at the end this ties the lock to shutting the lid: the stone is free
  // while the chest stands open.
  EXPECT_FALSE(stone.isLocked);
  runUntil(7.0);  // let go at 4.5: the lid falls shut on the rim
  EXPECT_LT(std::abs(deltaAngle(0.0f, lid.localEulerAngles().x)), 5.0f);
  EXPECT_TRUE(stone.isLocked);
}

TEST_F(MeadowHandsRun, TheMenuOpensAtTheLeftHandAndTheRightHandsRayPressesItsCloseButton) {
  ASSERT_TRUE(start("chest.yaml"));  // any script: this run drives the hands itself
  SimulatedHeadset& device = engine().system<Headset>().simulated();
  device.setHandPose(Controller::LeftTouch, Vec3(-0.15f, 1.3f, 0.3f), fromEuler(Vec3(-20.0f, 25.0f, 0.0f)));
  runUntil(0.5);
  device.setButton(Controller::LeftTouch, Button::Three, true);
  runUntil(0.6);
  device.setButton(Controller::LeftTouch, Button::Three, false);
  SceneObject& panel = find("HandMenu/Panel");
  ASSERT_TRUE(panel.activeInHierarchy());
  // Aim the right hand at the Close button from below and to the right.
  const Vec3 button = find("HandMenu/Panel/Close").transform().position();
  const Vec3 rig = find("PlayerRig").transform().position();
  const Vec3 from = button - rig + Vec3(0.25f, -0.2f, -0.3f);
  device.setHandPose(Controller::RightTouch, from, lookRotation(button - rig - from));
  runUntil(0.8);
  SceneObject& dot = find("PointerDot");
  EXPECT_TRUE(dot.activeSelf());
  EXPECT_LT(glm::distance(dot.transform().position(), button), 0.05f);
  const auto& line = *find("PlayerRig/TrackingSpace/RightHandAnchor/Pointer").getComponent<LineRenderer>();
  ASSERT_EQ(line.positionCount(), 2);
  EXPECT_GT(glm::distance(line.positions[0], line.positions[1]), 0.3f);
  device.setButton(Controller::RightTouch, Button::PrimaryIndexTrigger, true);
  runUntil(0.9);
  EXPECT_FALSE(panel.activeInHierarchy());
}

// The stone by the start, as a visitor met it in each world: walking past it (on the stick, as
// the worlds walk). The hip pouch takes nothing off the ground, and the player climbs no higher
// than a step.
constexpr const char* kWalkPastTheStone = R"(steps:
  - {at: 2.5, head: {position: [0, 1.6, 0], rotation: [0, 0, 0]}}
  - {at: 2.5, hand: right, position: [0.11, 1.08, 0.0], rotation: [55, 330, 334]}
  - {at: 3.0, axis: PrimaryThumbstick, value: [0, 1]}
  - {at: 4.03, axis: PrimaryThumbstick, value: [0, 0]}
  - {at: 5.0, head: {position: [0, 1.6, 0], rotation: [0, 0, 0]}}
)";

class WalkPastTheStoneRun : public ShippedRunTest, public ::testing::WithParamInterface<std::string> {
 protected:
  WalkPastTheStoneRun() : ShippedRunTest(1) {}
};

TEST_P(WalkPastTheStoneRun, ThePouchTakesNothingOffTheGroundAndThePlayerStaysOnIt) {
  ASSERT_TRUE(startWithText(GetParam(), kWalkPastTheStone));
  Transform& rig = engine().scene().findWithTag("Player")->transform();
  const Transform& stone = engine().scene().findPath("Stone2")->transform();
  const Vec3 lying = stone.position();
  runUntil(2.5);
  const Vec3 start = rig.position();
  float highest = 0.0f;
  while (driver.now() < 6.0) {
    runUntil(driver.now() + 1.0 / 72.0);
    highest = std::max(highest, rig.position().y - start.y);
  }
  ASSERT_GT(glm::distance(rig.position(), start), 0.5f) << "the stick walks";
  EXPECT_LT(highest, rig.object().getComponent<CharacterController>()->stepOffset);
  EXPECT_EQ(stone.parent(), nullptr);
  EXPECT_LT(glm::distance(stone.position(), lying), 1e-3f);
  EXPECT_EQ(driver.timeline().count(TimelineKind::Grab), 0u);
}

INSTANTIATE_TEST_SUITE_P(Worlds, WalkPastTheStoneRun,
                         ::testing::Values("Meadow", "ForestLake", "NightShore", "MountainValley"),
                         [](const auto& world) { return world.param; });

}  // namespace
}  // namespace fernway::testing
