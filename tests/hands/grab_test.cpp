/*
 * Drives a simulated player's two hands, frame by frame, through picking up, holding, handing
 * over, throwing and dropping objects, and checks the state that leaves on both sides. A test
 * places an object, sets a press, release or hand motion, and runs frames for it to take effect.
 * It then compares the hand's inGrab, grabObject and pickedObject with the object's isGrabbed,
 * parent, body and events. Frame counts matter: a released hand clears inGrab one frame after the
 * drop, and a throw lands as two impulses over two frames. Later fixtures build on the same steps
 * for steered handles and for selection along a ray.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hands_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes down the grab events of one object in order.
struct EventRecorder {
  std::vector<std::string> seen;
  void grabbed() { seen.push_back("GrabE"); }
  void dropped() { seen.push_back("DropE"); }
  // The subscriptions hold this recorder's address, so it must stay in place for as long as the
  // object can raise events.
  void watch(VRGrabObject& o) {
    o.GrabE.subscribe(this, &EventRecorder::grabbed);
    o.DropE.subscribe(this, &EventRecorder::dropped);
  }
};

// Shared by the hand, handle and ray tests. The steady step makes throw speeds predictable: with
// 0.02 m per step, one impulse is 6 * 0.02 / 7, about 0.0171 m, divided by kDt.
class GrabTest : public HandsFixture {
 protected:
  const Vec3 step{0.02f, 0.0f, 0.0f};  // hand motion per physics step
  // Holds `ball` in the right hand and swings it `frames` steps before releasing it in the last.
  void swingAndRelease(int frames) {
    // The ball must already be within the right hand's reach when this is called, since the press
    // picks up whatever is there. With frames at 0 the loop never runs and the ball stays held.
    settle();
    press(right);
    runFrames(1);
    for (int i = 0; i < frames; ++i) {
      moveHand(right, step);
      // Set before the frame runs, so the last motion and the release fall in the same frame and
      // the hand is still moving as it lets go.
      if (i == frames - 1) release(right);
      runFrames(1);
    }
  }
  // One throw impulse from a full window of steady motion: 6 of the 7 samples' steps, per step.
  float oneImpulse() const { return 6.0f * step.x / 7.0f / kDt; }
};

// Follows one hold from press to throw, looking at the frame of the release and the one after it
// separately, because the hand's flags and the throw are both spread over the two.
TEST_F(GrabTest, PressPicksUpHidesTheHandAndReleaseThrowsTwiceWithTheSampledVelocity) {
  VRGrabObject& ball = addBall("Stone", right.transform().position(), true);
  EventRecorder events;
  events.watch(ball);
  settle();
  press(right);
  runFrames(1);
  ASSERT_TRUE(right.inGrab);
  EXPECT_EQ(right.grabObject.get(), &ball);
  // Being a child of the hand is what carries the ball along; the kinematic body keeps physics
  // from moving it meanwhile.
  EXPECT_EQ(ball.transform().parent(), &right.transform());
  EXPECT_TRUE(ball.yourBody->isKinematic);
  EXPECT_FALSE(handShown(right));

  for (int i = 0; i < 10; ++i) {
    moveHand(right, step);
    if (i == 9) release(right);
    runFrames(1);
  }
  EXPECT_TRUE(handShown(right));  // shown again at once
  EXPECT_TRUE(right.inGrab);      // cleared on the next frame
  EXPECT_EQ(ball.transform().parent(), nullptr);
  EXPECT_FALSE(ball.yourBody->isKinematic);
  // The release frame gives the first impulse. The next frame adds an equal one, which is why the
  // speed checked below is double.
  EXPECT_NEAR(ball.yourBody->velocity().x, oneImpulse(), 1e-3f);
  runFrames(1);
  EXPECT_FALSE(right.inGrab);
  EXPECT_FALSE(right.pickedObject);
  EXPECT_NEAR(ball.yourBody->velocity().x, 2.0f * oneImpulse(), 1e-3f);
  EXPECT_THAT(events.seen, ElementsAre("GrabE", "DropE"));
  // The sample window is not emptied by the drop; it still holds its full seven entries
  // afterwards.
  EXPECT_THAT(ball.samples().size(), 7u);
}

// The factor is what the multiplier should do to the throw. The two differ only for 0, which
// counts as an unset multiplier and so throws at full strength.
struct MultiplierCase {
  std::string name;
  float multiplier;
  float factor;
};

class ThrowMultiplierTest : public GrabTest, public ::testing::WithParamInterface<MultiplierCase> {};

TEST_P(ThrowMultiplierTest, ScalesTheThrowAndZeroActsAsOne) {
  VRGrabObject& ball = addBall("Ball", right.transform().position());
  ball.throwForceMultiplier = GetParam().multiplier;
  swingAndRelease(10);
  // Lets the second impulse land; without this frame the speed would be half of what is expected.
  runFrames(1);
  EXPECT_NEAR(ball.yourBody->velocity().x, 2.0f * oneImpulse() * GetParam().factor, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Multipliers, ThrowMultiplierTest,
                         ::testing::Values(MultiplierCase{"one", 1.0f, 1.0f}, MultiplierCase{"zero", 0.0f, 1.0f},
                                           MultiplierCase{"half", 0.5f, 0.5f}, MultiplierCase{"two", 2.0f, 2.0f}),
                         byName);

TEST_F(GrabTest, TheSampleWindowOutlastsAHoldAndCountsTheRigsDisplacement) {
  VRGrabObject& ball = addBall("Ball", right.transform().position());
  swingAndRelease(10);
  runFrames(5);
  // The next hold starts from the old samples: at once, the window still spans the last swing.
  ball.transform().setPosition(right.transform().position());
  // The swing threw the ball, so it is stopped as well as put back, or it would fly out of reach
  // before the press.
  ball.yourBody->setVelocity(Vec3(0.0f));
  settle();
  press(right);
  runFrames(1);
  ASSERT_TRUE(right.inGrab);
  EXPECT_EQ(ball.samples().size(), 7u);
  // Each sample adds the rig's displacement since the one before: a rig that jumps in the last
  // step, with the object still, gives a window whose newest sample is off by the jump.
  runFrames(8);
  // Eight frames are more than the seven samples kept, so the old swing has left the window and
  // the mean starts from zero.
  EXPECT_NEAR(glm::length(ball.GetWorldVelocity()), 0.0f, 1e-5f);
  const Vec3 jump(0.0f, 0.0f, 0.7f);
  rigObject.transform().translate(jump);
  runFrames(1);
  // One sample of seven carries the jump: 0.7 / 7 = 0.1. The result is a mean per sample and is
  // not divided by kDt, unlike the throw's speed.
  EXPECT_NEAR(ball.GetWorldVelocity().z, jump.z / 7.0f, 1e-5f);
}

TEST_F(GrabTest, AnAlwaysKinematicObjectStaysWhereItWasReleased) {
  VRGrabObject& ball = addBall("Lantern", right.transform().position(), true);
  ball.alwaysKinematic = true;
  swingAndRelease(10);
  // Read once the release frame has run, so the exact comparison below covers only what happens
  // after letting go: neither a throw nor a fall may shift it.
  const Vec3 releasedAt = ball.transform().position();
  runFrames(30);
  EXPECT_TRUE(ball.yourBody->isKinematic);
  EXPECT_EQ(ball.transform().position(), releasedAt);
}

TEST_F(GrabTest, ASecondPressDropsAStickyObjectAndGrabsNothing) {
  VRGrabObject& ball = addBall("Lantern", right.transform().position());
  ball.isSticky = true;
  settle();
  press(right);
  runFrames(1);
  release(right);
  // A release that counted would clear inGrab after one further frame, so three frames are enough
  // to show that it was ignored.
  runFrames(3);
  EXPECT_TRUE(right.inGrab);
  EXPECT_TRUE(ball.isGrabbed);
  EXPECT_FALSE(handShown(right));
  press(right);
  runFrames(1);
  EXPECT_FALSE(ball.isGrabbed);
  EXPECT_TRUE(right.inGrab);  // until the delayed clear
  runFrames(1);
  EXPECT_FALSE(right.inGrab);
  // The ball is still within reach of the hand, so this also shows that the press that dropped it
  // does not pick it up again.
  EXPECT_FALSE(ball.isGrabbed);
  EXPECT_TRUE(handShown(right));
}

TEST_F(GrabTest, TheOtherHandTakesTheObjectOverWithDropThenGrab) {
  VRGrabObject& ball = addBall("Ball", right.transform().position());
  left.transform().setPosition(right.transform().position() + Vec3(0.05f, 0.0f, 0.0f));
  EventRecorder events;
  events.watch(ball);
  settle();
  press(right);
  runFrames(1);
  ASSERT_TRUE(right.inGrab);
  press(left);
  runFrames(1);
  EXPECT_THAT(events.seen, ElementsAre("GrabE", "DropE", "GrabE"));
  // A takeover clears the first hand's flag within the same frame, whereas an ordinary release
  // leaves it set until the next.
  EXPECT_FALSE(right.inGrab);
  EXPECT_TRUE(handShown(right));
  EXPECT_TRUE(left.inGrab);
  EXPECT_EQ(ball.grabScript.get(), &left);
  EXPECT_EQ(ball.transform().parent(), &left.transform());
  release(right);  // the first hand lets go of nothing
  runFrames(1);
  EXPECT_TRUE(ball.isGrabbed);
}

// Listens to GrabE once: it unsubscribes itself while the event is raised.
struct OneShot {
  // Must be set before the event is raised, as the callback unsubscribes through it.
  VRGrabObject* object = nullptr;
  int calls = 0;
  void grabbed() {
    ++calls;
    object->GrabE.unsubscribe(this, &OneShot::grabbed);
  }
};

TEST_F(GrabTest, ACallbackThatUnsubscribesItselfDuringGrabEIsNotCalledAgain) {
  VRGrabObject& ball = addBall("Ball", right.transform().position());
  OneShot once{&ball};
  EventRecorder events;
  ball.GrabE.subscribe(&once, &OneShot::grabbed);
  events.watch(ball);  // after the one-shot: still called in the raise it leaves
  settle();
  // The second hold is the real check: a subscription that had survived the first raise would
  // bring the count to 2.
  for (int i = 0; i < 2; ++i) {
    press(right);
    runFrames(1);
    release(right);
    // The second frame clears the hand's inGrab flag, so that the next press starts a new hold.
    runFrames(2);
    ball.transform().setPosition(right.transform().position());
    ball.yourBody->setVelocity(Vec3(0.0f));
    settle();
  }
  EXPECT_EQ(once.calls, 1);
  EXPECT_THAT(events.seen, ElementsAre("GrabE", "DropE", "GrabE", "DropE"));
}

TEST_F(GrabTest, LeavingTheVolumeEmptyHandedForgetsTheObjectWhileAHeldOneIsKept) {
  VRGrabObject& ball = addBall("Ball", right.transform().position());
  settle();
  runFrames(1);
  EXPECT_EQ(right.pickedObject.get(), &ball);
  EXPECT_TRUE(ball.isSelected);
  // Far outside the hand's volume. The hand holds nothing, so leaving must clear both its
  // candidate and the object's selected flag.
  ball.transform().setPosition(Vec3(5.0f, 1.0f, 5.0f));
  runFrames(2);
  EXPECT_FALSE(right.pickedObject);
  EXPECT_FALSE(ball.isSelected);

  VRGrabObject& other = addBall("Other", left.transform().position());
  settle();
  press(left);
  runFrames(1);
  ASSERT_TRUE(left.inGrab);
  left.transform().translate(Vec3(0.0f, 3.0f, 0.0f));  // takes the held object along
  runFrames(2);
  EXPECT_EQ(left.grabObject.get(), &other);
  // A held object also stays the candidate, even though the hand and the object have moved 3 m
  // together.
  EXPECT_EQ(left.pickedObject.get(), &other);
}

TEST_F(GrabTest, WithSeveralInTheVolumeTheLastReportedIsTheCandidate) {
  VRGrabObject& a = addBall("A", right.transform().position());
  VRGrabObject& b = addBall("B", right.transform().position() + Vec3(0.02f, 0.0f, 0.0f));
  settle();
  runFrames(1);
  ASSERT_TRUE(right.pickedObject);
  VRGrabObject& picked = *right.pickedObject;
  // No order is assumed between the two: whichever the hand chose must be marked as selected, and
  // the other must not.
  VRGrabObject& notPicked = &picked == &a ? b : a;
  EXPECT_TRUE(picked.isSelected);
  EXPECT_FALSE(notPicked.isSelected);
}

TEST_F(GrabTest, ALockedObjectIsNotPickedUp) {
  VRGrabObject& ball = addBall("Ball", right.transform().position());
  // Set before the hand gets a chance to grab; the ball lies in reach, so the lock alone makes the
  // press come to nothing.
  ball.isLocked = true;
  settle();
  press(right);
  runFrames(1);
  EXPECT_FALSE(right.inGrab);
  EXPECT_FALSE(ball.isGrabbed);
}

TEST_F(GrabTest, AHeldObjectThatIsDestroyedIsForgottenAndTheHandShown) {
  VRGrabObject& ball = addBall("Ball", right.transform().position());
  settle();
  press(right);
  runFrames(1);
  engine.destroy(ball.object());
  runFrames(1);
  release(right);  // released in the frame that finds it gone
  runFrames(1);
  EXPECT_FALSE(right.inGrab);
  EXPECT_TRUE(handShown(right));
}

TEST_F(GrabTest, AToolSitsAtItsGripAndTurnsInTheLeftTouchController) {
  // The left stick is still held while the right hand takes its own, so each hand is checked
  // against its own object.
  for (VRSimpleGrabSystem* hand : {&left, &right}) {
    VRGrabObject& stick = addBall("Stick", hand->transform().position());
    stick.isTool = true;
    stick.flipInLeftHand = true;
    stick.positionOverride = Vec3(0.0f, 0.0f, 0.1f);
    stick.rotationOverride = Vec3(10.0f, 30.0f, 0.0f);
    settle();
    press(*hand);
    runFrames(1);
    ASSERT_EQ(hand->grabObject.get(), &stick);
    EXPECT_EQ(stick.transform().parent(), &hand->transform());
    EXPECT_NEAR(glm::distance(stick.transform().localPosition(), Vec3(0.0f, 0.0f, 0.1f)), 0.0f, 1e-5f);
    // The override asks for a yaw of 30 degrees, and the flip adds half a turn in the left hand:
    // 30 + 180 = 210. Wrapping puts equal headings in one form before they are compared.
    const float yaw = wrapDegrees(stick.transform().localEulerAngles().y);
    EXPECT_NEAR(yaw, hand == &left ? wrapDegrees(210.0f) : 30.0f, 1e-3f);
  }
}

TEST_F(GrabTest, TeleportToHandPutsTheObjectAtTheAttachPoint) {
  VRGrabObject& snap = addBall("Snap", right.transform().position() + Vec3(0.05f, 0.0f, 0.0f));
  snap.teleportToHand = true;
  VRGrabObject& keep = addBall("Keep", left.transform().position() + Vec3(0.05f, 0.0f, 0.0f));
  settle();
  press(right);
  press(left);
  runFrames(1);
  // Both balls start 5 cm to the side of their hands. The one that teleports loses that offset,
  // the other keeps it as its local position.
  EXPECT_EQ(snap.transform().localPosition(), Vec3(0.0f));
  EXPECT_NEAR(keep.transform().localPosition().x, 0.05f, 1e-5f);
}

// Who holds a ball that sits in the lower end of the player's body.
struct BodyCase {
  const char* name;
  bool inPocket;  // a pocket riding on the rig, else the right hand
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class PlayersBodyTest : public HandsFixture, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(PlayersBodyTest, AHeldObjectPassesThroughItAndStaysApartFromItUntilOut) {
  // The capsule's lower cap (centre 1.4, radius 0.5) holds the right hand at 1.2.
  rigObject.transform().setPosition(Vec3(0.5f, 1.9f, 0.0f));
  VRGrabObject& ball = addBall("Stone", right.transform().position());
  const Collider& sphere = *ball.getComponent<SphereCollider>();
  settle();
  if (GetParam().inPocket) {
    SceneObject& pocket = scene().createObject("Pocket", &rigObject.transform());
    pocket.transform().setPosition(ball.transform().position());
    // A holder need not be a hand: any transform can be passed, and Drop() further down ends such
    // a hold without a release.
    ball.PickUp(pocket.transform());
  } else {
    press(right);
  }
  runFrames(1);
  ASSERT_TRUE(ball.isGrabbed);
  EXPECT_TRUE(physics.isIgnoringCollision(sphere, rig));
  // If the rig still collided with the ball, walking over it would lift the player, so the height
  // is compared after 20 moves of 1 cm.
  const float height = rigObject.transform().position().y;
  for (int i = 0; i < 20; ++i) {
    rig.move(Vec3(0.0f, 0.0f, 0.01f));  // walking over it: it would be a step to stand on
    runFrames(1);
  }
  EXPECT_NEAR(rigObject.transform().position().y, height, 1e-4f) << "the player stood on what it holds";
  runFrames(10);  // standing still: the throw's samples forget the walk

  const Vec3 letGo = ball.transform().position();
  if (GetParam().inPocket) {
    ball.Drop();
  } else {
    release(right);
  }
  runFrames(10);
  // A body that is no longer kinematic can be pushed by physics, which gives the next check its
  // meaning: only the ignored collision keeps the ball where it was let go.
  EXPECT_FALSE(ball.yourBody->isKinematic);
  EXPECT_LT(glm::distance(ball.transform().position(), letGo), 1e-4f) << "shoved out of the body";
  EXPECT_TRUE(physics.isIgnoringCollision(sphere, rig)) << "still inside";
  // Moves the rig 2.5 m aside so the capsule no longer overlaps the ball; the frames that follow
  // let the pair be restored.
  rigObject.transform().setPosition(Vec3(3.0f, 1.9f, 0.0f));
  runFrames(2);
  EXPECT_FALSE(physics.isIgnoringCollision(sphere, rig)) << "out of the body, they collide again";
}

INSTANTIATE_TEST_SUITE_P(Holders, PlayersBodyTest,
                         ::testing::Values(BodyCase{"hand", false}, BodyCase{"pocket on the rig", true}), byName);

// A floating body steered by a handle on it.
class HandleTest : public GrabTest {
 protected:
  // These members are initialised in the order of declaration, and the body and handle are looked
  // up through the buoy, so it has to come first. The hands already exist by then, as the base
  // class is built earlier.
  SceneObject& buoy = makeBuoy();
  Rigidbody& body = *buoy.getComponent<Rigidbody>();
  VRGrabObject& handle = *buoy.transform().find("Handle")->object().getComponent<VRGrabObject>();
  int designerDrops = 0;

  SceneObject& makeBuoy() {
    SceneObject& o = scene().createObject("Buoy");
    // The sphere's surface is 0.4 - 0.2 = 0.2 m ahead of the hand, while the handle itself sits
    // right at the hand.
    o.transform().setPosition(right.transform().position() + Vec3(0.0f, 0.0f, 0.4f));
    auto& sphere = o.addComponent<SphereCollider>();
    sphere.radius = 0.2f;
    sphere.refresh();
    auto& rb = o.addComponent<Rigidbody>();
    // Without gravity, the speeds the tests measure come from the steering alone.
    rb.useGravity = false;
    SceneObject& h = scene().createObject("Handle", &o.transform());
    h.transform().setPosition(right.transform().position());
    auto& grip = h.addComponent<SphereCollider>();
    grip.radius = 0.03f;
    grip.refresh();
    auto& g = h.addComponent<VRGrabObject>();
    g.isHandle = true;
    g.attachedTo = rb;
    return o;
  }
};

TEST_F(HandleTest, SteersItsBodyTowardTheHandByVelocityAndBreaksAway) {
  handle.uDropEvent.addListener([this] { ++designerDrops; });
  EventRecorder events;
  events.watch(handle);
  settle();
  press(right);
  runFrames(1);
  ASSERT_TRUE(right.inGrab);
  EXPECT_NE(handle.transform().parent(), &right.transform());  // a handle does not follow
  EXPECT_FALSE(body.isKinematic);
  moveHand(right, Vec3(0.1f, 0.0f, 0.0f));
  runFrames(1);
  EXPECT_NEAR(body.velocity().x, 1.0f, 0.05f);  // 10 x the 0.1 m gap
  EXPECT_EQ(body.maxAngularVelocity, 100.0f);
  moveHand(right, Vec3(5.0f, 0.0f, 0.0f));
  runFrames(1);
  EXPECT_NEAR(body.velocity().x, 0.0f, 1e-4f);  // stopped by the break
  EXPECT_FALSE(handle.isGrabbed);
  EXPECT_FALSE(right.inGrab);
  EXPECT_THAT(events.seen, ElementsAre("GrabE", "DropE"));
  // Breaking away raises DropE but not the uDropEvent listener, so the two kinds of drop event are
  // not interchangeable.
  EXPECT_EQ(designerDrops, 0);
}

TEST_F(HandleTest, TheVelocityChangesByAtMostTenMetresPerSecondInAStep) {
  // Wide enough that the 3 m pull below does not break the hold. At ten times the gap the handle
  // would ask for 30 m/s, and the limit leaves 10.
  handle.breakDistance = 10.0f;
  settle();
  press(right);
  runFrames(1);
  moveHand(right, Vec3(0.0f, 3.0f, 0.0f));
  runFrames(1);
  EXPECT_NEAR(body.velocity().y, 10.0f, 1e-3f);
}

// Ray selection from the right hand along its forward axis (+z).
class RangedTest : public GrabTest {
 protected:
  RangedTest() {
    right.useRanged = true;
    right.grabDistance = 5.0f;
  }
  // Measured along world +z from where the hand is now, so the point moves with the hand but
  // ignores its rotation.
  Vec3 ahead(float metres) const { return right.transform().position() + Vec3(0.0f, 0.0f, metres); }
};

TEST_F(RangedTest, TheFirstColliderAlongTheRayDecides) {
  VRGrabObject& ball = addBall("Ball", ahead(3.0f));
  runFrames(1);
  EXPECT_EQ(right.pickedObject.get(), &ball);
  EXPECT_TRUE(ball.isSelected);
  // The wall has no grab object and stands between hand and ball. Being hit first, it ends the
  // selection; the ray does not look past it.
  SceneObject& wall = scene().createObject("Wall");
  wall.transform().setPosition(ahead(1.5f));
  auto& box = wall.addComponent<BoxCollider>();
  box.size = Vec3(2.0f, 2.0f, 0.1f);
  box.refresh();
  runFrames(1);
  EXPECT_FALSE(right.pickedObject);
  EXPECT_FALSE(ball.isSelected);
}

TEST_F(RangedTest, NoRangeKeepsTheSelectionAndHandlesNeedRangedOnHandles) {
  VRGrabObject& far = addBall("Far", ahead(3.0f));
  runFrames(1);
  ASSERT_EQ(right.pickedObject.get(), &far);
  VRGrabObject& shy = addBall("Shy", ahead(2.0f));
  // The nearer ball is what the ray meets, yet it neither becomes the candidate nor clears the one
  // behind it, unlike a wall or a handle.
  shy.noRange = true;
  runFrames(1);
  EXPECT_EQ(right.pickedObject.get(), &far);
  shy.noRange = false;
  shy.isHandle = true;
  runFrames(1);
  EXPECT_FALSE(right.pickedObject);
  right.rangedOnHandles = true;
  runFrames(1);
  EXPECT_EQ(right.pickedObject.get(), &shy);
}

TEST_F(RangedTest, ThePickMarkerSitsAtTheHitPointWithTheGuideShown) {
  SceneObject& marker = scene().createObject("Marker");
  SceneObject& guide = scene().createObject("Guide");
  right.pickVisual = marker;
  right.grabTrackingVisual = guide;
  addBall("Ball", ahead(3.0f));
  runFrames(1);
  EXPECT_TRUE(marker.activeSelf());
  EXPECT_TRUE(guide.activeSelf());
  // The marker lies on the near side of the ball, 3 - 0.05 = 2.95 m out, and not at its centre.
  EXPECT_NEAR(glm::distance(marker.transform().position(), ahead(3.0f - 0.05f)), 0.0f, 1e-3f);
  right.transform().setRotation(fromEuler(Vec3(0.0f, 90.0f, 0.0f)));  // pointing at nothing
  runFrames(1);
  EXPECT_FALSE(marker.activeSelf());
  EXPECT_FALSE(guide.activeSelf());
  EXPECT_FALSE(right.pickedObject);
}

TEST_F(RangedTest, ARangedGrabKeepsItsDistanceUnlessAlwaysTeleportedToTheHand) {
  VRGrabObject& ball = addBall("Ball", ahead(3.0f));
  runFrames(1);
  settle();
  press(right);
  runFrames(1);
  ASSERT_TRUE(right.inGrab);
  // The ball hangs on a separate point and not on the hand itself, which keeps the distance it was
  // grabbed at.
  EXPECT_EQ(ball.transform().parent(), &right.rangedPoint()->transform());
  moveHand(right, Vec3(0.0f, 1.0f, 0.0f));
  // The target is worked out from the raised hand, so the ball must have risen by the same metre.
  // No frame is run in between: the parenting alone moves it.
  EXPECT_NEAR(glm::distance(ball.transform().position(), ahead(3.0f)), 0.0f, 1e-4f);

  release(right);
  runFrames(2);
  right.alwaysTeleportToHand = true;
  ball.transform().setPosition(ahead(2.0f));
  ball.yourBody->setVelocity(Vec3(0.0f));
  // Gives the ray a frame to select the ball at its new place before the press.
  runFrames(1);
  press(right);
  runFrames(1);
  ASSERT_TRUE(right.inGrab);
  EXPECT_NEAR(glm::distance(ball.transform().position(), right.transform().position()), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace fernway::testing
