/*
 * Puts one movement scheme or helper at a time beside the rig's core and checks where the rig ends
 * up and what the scheme shows, logs or switches. The usual path is to add and configure the
 * component, run the start-up frames, pose the hands, press an input, run frames and compare
 * positions. Hand poses reach the scene only when a frame runs, so tests run one before reading a
 * hand's place. Several fixtures build their parts in member initialisers, where declaration order
 * matters. Parameterised tests cover behaviour that differs by mode, tracking space or enabled
 * state.
 */
#include <gtest/gtest.h>

#include "locomotion/arc_teleport.hpp"
#include "locomotion/blink_strafe_drag.hpp"
#include "locomotion/rig_helpers.hpp"
#include "locomotion/rubber_band_thrusters.hpp"
#include "locomotion/throw_teleporter.hpp"
#include "platform/core/template.hpp"
#include "platform/physics/rigidbody.hpp"
#include "rig_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

// The rig with one more scheme beside its core; hands level with the rig's origin, pointing ahead.
class SchemeTest : public RigFixture {
 protected:
  // The position is the centre of the box, so the near face is half the depth closer: a wall 3.5
  // ahead with a depth of 1 is met at 3.0. refresh() comes last, once the place and size are
  // final.
  SceneObject& addWall(const Vec3& centre, const Vec3& size, const char* tag = "Untagged") {
    SceneObject& o = scene().createObject("Wall");
    o.setTag(tag);
    o.transform().setPosition(centre);
    BoxCollider& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.refresh();
    return o;
  }
  // The pose is given to the device relative to the rig, not the world. After the rig has moved,
  // the same numbers mean another place.
  void handAt(Controller hand, const Vec3& local, const Vec3& euler = Vec3(0.0f)) {
    device.setHandPose(hand, local, fromEuler(euler));
  }
  void trigger(Controller hand, float value) { device.setAxis(hand, Axis1D::PrimaryHandTrigger, value); }
  // The world position as the core sees it. It is current once a frame has run since the last pose
  // change or move.
  Vec3 handPosition(bool right = true) { return (right ? core.rightController : core.leftController)->position(); }
};

// ---- Blink ----

class BlinkTest : public SchemeTest {
 protected:
  // The initialiser uses the rig, which is ready because base class members are built before those
  // of this class.
  VROculusBlink& blink = makeBlink();
  SceneObject& lineObject = scene().createObject("BlinkLine");
  LineRenderer& lineRenderer = lineObject.addComponent<LineRenderer>();
  LineArcSystem& line = lineObject.addComponent<LineArcSystem>();
  SceneObject& marker = scene().createObject("BlinkMarker");

  VROculusBlink& makeBlink() {
    VROculusBlink& b = rig.root.addComponent<VROculusBlink>();
    b.BlinkButton = Button::One;
    // The aim can then hit the test walls whatever layer they are on.
    b.myMask = LayerMask::all();
    return b;
  }
  // Callers run this before startUp(), so that the mode, the line and the marker are in place when
  // the component gets its first frame.
  void setUpHold() {
    blink.BlinkMode = eBlinkMode::HoldRelease;
    blink.myLine = line;
    blink.blinkPoint = marker.transform();
  }
};

TEST_F(BlinkTest, StopsTwiceTheRadiusShortOfAWallAndGoesTheFullDistanceInOpenSpace) {
  rig.body.radius = 0.3f;
  startUp();
  handAt(Controller::RightTouch, Vec3(0.0f, 1.0f, 0.0f));
  runFrames(1);
  const Vec3 hand = handPosition();
  // The near face is 3.0 from the hand. Stopping twice the 0.3 radius short of it leaves 3.0 - 0.6
  // = 2.4, the distance expected below.
  SceneObject& wall = addWall(hand + Vec3(0.0f, 0.0f, 3.5f), Vec3(4.0f, 4.0f, 1.0f));
  device.setButton(Controller::RightTouch, Button::One, true);
  runFrames(1);
  device.setButton(Controller::RightTouch, Button::One, false);
  runFor(0.5);
  EXPECT_NEAR(player.position().z, hand.z + 2.4f, 0.01f);

  scene().engine().destroy(wall);
  runFrames(1);
  // The hand travelled with the rig during the first blink, so the open-space distance has to be
  // measured from its new place.
  const Vec3 from = handPosition();
  device.setButton(Controller::RightTouch, Button::One, true);
  runFrames(1);
  device.setButton(Controller::RightTouch, Button::One, false);
  runFor(0.5);
  EXPECT_NEAR(player.position().z, from.z + blink.blinkDistance, 0.01f);
}

TEST_F(BlinkTest, HoldModeRefusesABlockerAndShowsTheBadColour) {
  setUpHold();
  startUp();
  handAt(Controller::RightTouch, Vec3(0.0f, 1.0f, 0.0f));
  runFrames(1);
  // The tag is what makes this wall refuse the blink. The next test uses a wall of the same size
  // at the same distance without the tag and is let through.
  addWall(handPosition() + Vec3(0.0f, 0.0f, 5.5f), Vec3(4.0f, 4.0f, 1.0f), "Blocker");
  device.setButton(Controller::RightTouch, Button::One, true);
  runFrames(3);
  EXPECT_TRUE(blink.noBlinking);
  EXPECT_FALSE(marker.activeSelf());
  EXPECT_EQ(lineRenderer.material().color(), Color(1.0f, 0.0f, 0.0f, 0.0f))
      << "blinkLineBad's rgb with the line's alpha";
  device.setButton(Controller::RightTouch, Button::One, false);
  runFor(0.6);
  EXPECT_NEAR(player.position().z, start.z, 0.01f);
  EXPECT_FALSE(lineRenderer.enabled());
}

TEST_F(BlinkTest, HoldModeBlinksToTheMarkerOnRelease) {
  setUpHold();
  startUp();
  handAt(Controller::RightTouch, Vec3(0.0f, 1.0f, 0.0f));
  runFrames(1);
  addWall(handPosition() + Vec3(0.0f, 0.0f, 5.5f), Vec3(4.0f, 4.0f, 1.0f));
  device.setButton(Controller::RightTouch, Button::One, true);
  runFrames(5);
  EXPECT_TRUE(marker.activeSelf());
  // Taken while the button is still held, because the release hides the marker and starts the
  // move.
  const Vec3 spot = marker.transform().position();
  device.setButton(Controller::RightTouch, Button::One, false);
  runFor(0.6);
  EXPECT_NEAR(player.position().z, spot.z, 0.01f);
  EXPECT_FALSE(marker.activeSelf());
}

TEST_F(SchemeTest, BlinkWithoutACoreDisablesItself) {
  // The rig's core is in the same scene but on another object. The component has to disable itself
  // all the same, so a core elsewhere does not count.
  SceneObject& other = scene().createObject("Other");
  VROculusBlink& blink = other.addComponent<VROculusBlink>();
  runFrames(1);
  EXPECT_TRUE(engine.log().contains("VRTouchRotate is not on VRMove object disabling"));
  EXPECT_FALSE(blink.enabled());
}

// ---- Strafe and drag ----

struct GroundedCase {
  const char* name;
  eMovementMode mode;
  bool climbs;
};

class StrafeTest : public SchemeTest, public ::testing::WithParamInterface<GroundedCase> {};

TEST_P(StrafeTest, LookingUpAndPushingForwardClimbsOnlyInFlight) {
  core.MovementMode = GetParam().mode;
  rig.root.addComponent<VROculusStrafe>();
  startUp();
  // The test stops here unless the core's own movement is overridden; otherwise the distances
  // below might not be the strafe's doing.
  ASSERT_TRUE(core.mainMovementOverRide);
  // A pitch of -45 degrees looks up, so pushing the stick forward has an upward part as large as
  // the forward part. Flight keeps both, while the grounded mode drops the upward one.
  device.setHeadPose(Vec3(0.0f, 1.6f, 0.0f), fromEuler(Vec3(-45.0f, 0.0f, 0.0f)));
  device.setAxis(Controller::RightTouch, Axis2D::PrimaryThumbstick, Vec2(0.0f, 1.0f));
  runFor(0.5);
  EXPECT_GT(player.position().z, start.z + 1.0f);
  if (GetParam().climbs) {
    EXPECT_GT(player.position().y, start.y + 1.0f);
  } else {
    EXPECT_NEAR(player.position().y, start.y, 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, StrafeTest,
                         ::testing::Values(GroundedCase{"Grounded", eMovementMode::Grounded, false},
                                           GroundedCase{"Flight", eMovementMode::Flight, true}),
                         byName);

TEST_F(SchemeTest, StrafeRelativeToAHandInBothModeIsReported) {
  ExpectLog expected(engine, LogLevel::Error, "VROculusStrafe with controller Type Both will not work as expected");
  // The hand setting is left at its default here, so the expected report depends on that default
  // being Both.
  rig.root.addComponent<VROculusStrafe>().useController = true;
  runFrames(1);
}

TEST_F(SchemeTest, DragMovesAgainstTheHandAndOnlyTheDraggingHandsReleaseEndsIt) {
  auto& drag = rig.root.addComponent<VROculusDragMovement>();
  core.MovementMode = eMovementMode::Grounded;
  startUp();
  handAt(Controller::LeftTouch, Vec3(-0.3f, 1.0f, 0.0f));
  handAt(Controller::RightTouch, Vec3(0.3f, 1.0f, 0.0f));
  trigger(Controller::LeftTouch, 1.0f);
  runFrames(1);
  ASSERT_TRUE(drag.dragging());
  // The hand pulls back and up; the rig goes forward, not down.
  handAt(Controller::LeftTouch, Vec3(-0.3f, 1.2f, -0.1f));
  runFrames(1);
  // The hand went back by 0.1, and the rig has to make up more than half of that in the opposite
  // direction within the same frame. The 0.2 rise of the hand has no effect in grounded mode.
  EXPECT_GT(player.position().z, start.z + 0.05f);
  EXPECT_NEAR(player.position().y, start.y, 0.01f);
  // A press on the right takes the drag over; the left's release then does not end it.
  trigger(Controller::RightTouch, 1.0f);
  runFrames(1);
  trigger(Controller::LeftTouch, 0.0f);
  runFrames(1);
  EXPECT_TRUE(drag.dragging()) << "the other hand's release does not end the drag";
  trigger(Controller::RightTouch, 0.0f);
  runFrames(1);
  EXPECT_FALSE(drag.dragging());
}

TEST_F(SchemeTest, DragKeepsGravityRunningWhileTheCoreCannotMove) {
  rig.root.addComponent<VROculusDragMovement>();
  core.MovementMode = eMovementMode::Grounded;
  startUp();
  // Lifted by 2 so that falling can be seen: ending below 1 after a second means that gravity
  // pulled the rig down by more than 1 although the core may not move.
  player.setPosition(start + Vec3(0.0f, 2.0f, 0.0f));
  core.canMove = false;
  runFor(1.0);
  EXPECT_LT(player.position().y, start.y + 1.0f);
}

// ---- Rubber band and thrusters ----

class RubberBandTest : public SchemeTest {
 protected:
  // Both anchors have to be declared before the band, because makeBand() reads them while the
  // members are being initialised.
  SceneObject& anchorL = scene().createObject("AnchorL");
  SceneObject& anchorR = scene().createObject("AnchorR");
  VROculusRubberBand& band = makeBand();

  VROculusRubberBand& makeBand() {
    VROculusRubberBand& b = rig.root.addComponent<VROculusRubberBand>();
    b.DragPointL = anchorL.transform();
    b.DragPointR = anchorR.transform();
    return b;
  }
  // The right hand pulled `pull` metres ahead of where the band was dropped; the distance moved in 1 s.
  float travelled(float pull, eMovementMode mode = eMovementMode::Flight) {
    core.MovementMode = mode;
    core.ControlsOn = eControllerType::Right;
    startUp();
    handAt(Controller::RightTouch, Vec3(0.3f, 1.0f, 0.0f));
    trigger(Controller::RightTouch, 1.0f);
    // This frame sees the press and drops the band at the hand. The hand must not move before it
    // has run, or the pull would be measured from the wrong place.
    runFrames(1);
    handAt(Controller::RightTouch, Vec3(0.3f, 1.0f, pull));
    runFrames(1);
    // Measuring starts after the first pulled frame and lasts one second, so the distance returned
    // is also the speed and can be compared with moveSpeed directly.
    const Vec3 from = player.position();
    runFor(1.0);
    return player.position().z - from.z;
  }
};

TEST_F(RubberBandTest, APullOfAQuarterOfTheRadiusMovesAtAQuarterOfTheMoveSpeed) {
  // The pull of 0.05 is a quarter of a radius of 0.2. Since only the right hand pulls, only its
  // anchor may be visible.
  EXPECT_NEAR(travelled(0.05f), core.moveSpeed / 4.0f, 0.05f);
  EXPECT_TRUE(anchorR.activeSelf());
  EXPECT_FALSE(anchorL.activeSelf());
}

TEST_F(RubberBandTest, PullsBeyondHalfTheRadiusGoNoFaster) {
  // A pull of 0.3 is one and a half times the radius. Without the cap, the proportion of the
  // previous test would give 1.5 times the move speed and not half of it.
  EXPECT_NEAR(travelled(0.3f), core.moveSpeed / 2.0f, 0.05f);
}

TEST_F(RubberBandTest, InGroundedModeOnlyGravityMovesVertically) {
  core.MovementMode = eMovementMode::Grounded;
  core.ControlsOn = eControllerType::Right;
  startUp();
  handAt(Controller::RightTouch, Vec3(0.3f, 1.0f, 0.0f));
  trigger(Controller::RightTouch, 1.0f);
  runFrames(1);
  handAt(Controller::RightTouch, Vec3(0.3f, 1.1f, 0.0f));  // straight up
  runFor(1.0);
  EXPECT_NEAR(player.position().y, start.y, 0.01f);
}

TEST_F(RubberBandTest, ConvertRangeMapsLinearly) {
  // The arguments are the old range, the new range and then the value: 0.05 lies halfway between 0
  // and 0.1, which is 0.5 between 0 and 1.
  EXPECT_FLOAT_EQ(VROculusRubberBand::ConvertRange(0.0f, 0.1f, 0.0f, 1.0f, 0.05f), 0.5f);
}

TEST_F(SchemeTest, ThrustersReachTwoMetresPerSecondAfterFourSecondsAndKeepTheirSpeed) {
  auto& thrusters = rig.root.addComponent<VROculusThrusters>();
  core.MovementMode = eMovementMode::Flight;
  startUp();
  handAt(Controller::RightTouch, Vec3(0.3f, 1.0f, 0.0f));
  handAt(Controller::LeftTouch, Vec3(-0.3f, 1.0f, 0.0f));
  player.setPosition(start + Vec3(0.0f, 3.0f, 0.0f));  // clear of the ground
  trigger(Controller::RightTouch, 1.0f);
  runFor(4.0 - kDt);  // the press frame thrusts too
  // Reaching 2 m/s in 4 s from rest means a gain of 0.5 m/s for each second of thrust with the
  // default settings.
  EXPECT_NEAR(glm::length(thrusters.velocity()), 2.0f, 0.02f);
  // A press on the left takes the thrust over; the right's release then does not stop it.
  trigger(Controller::LeftTouch, 1.0f);
  runFrames(1);
  trigger(Controller::RightTouch, 0.0f);
  runFrames(1);
  const float thrusting = glm::length(thrusters.velocity());
  runFrames(1);
  EXPECT_GT(glm::length(thrusters.velocity()), thrusting) << "the other hand's release does not stop the thrust";
  trigger(Controller::LeftTouch, 0.0f);
  runFrames(1);
  // Read after the release frame, when the thrust has ended. The equality below then demands that
  // coasting for a second loses no speed, and the z check that the whole velocity points straight
  // ahead.
  const float kept = glm::length(thrusters.velocity());
  runFor(1.0);
  EXPECT_FLOAT_EQ(glm::length(thrusters.velocity()), kept);
  EXPECT_NEAR(thrusters.velocity().z, kept, 1e-4f);
}

// ---- Throw teleporter ----

class ThrowTest : public SchemeTest {
 protected:
  // Has to be declared before the teleporter, whose initialiser takes this pointer. In the other
  // order it would read a member that is not built yet.
  std::shared_ptr<Template> markerTemplate = makeTemplate();
  VROculusThrowTeleporter& teleporter = makeTeleporter();

  std::shared_ptr<Template> makeTemplate() {
    auto t = std::make_shared<Template>(engine, "Marker");
    t->root().addComponent<SphereCollider>().radius = 0.1f;
    t->root().addComponent<Rigidbody>();
    t->root().addComponent<TeleportThrower>();
    return t;
  }
  VROculusThrowTeleporter& makeTeleporter() {
    VROculusThrowTeleporter& t = rig.root.addComponent<VROculusThrowTeleporter>();
    t.TeleportThrower = markerTemplate;
    return t;
  }
  // The release is given its own frame, so the teleporter sees it before the caller's next input.
  void pressAndRelease(Controller hand, int heldFrames) {
    trigger(hand, 1.0f);
    runFrames(heldFrames);
    trigger(hand, 0.0f);
    runFrames(1);
  }
};

TEST_F(ThrowTest, AMarkerIsMadeInTheHandAndNeverCollidesWithTheRig) {
  startUp();
  trigger(Controller::RightTouch, 1.0f);
  runFrames(1);
  // The argument picks the hand: false is the right one and true the left. While it is held, the
  // marker is a child of the controller and moves with it.
  TeleportThrower* marker = teleporter.marker(false);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(teleporter.marker(true), nullptr);
  EXPECT_EQ(marker->object().name(), "Marker(Clone)");
  EXPECT_EQ(marker->transform().parent(), core.rightController.get());
  EXPECT_TRUE(physics.isIgnoringCollision(*marker->getComponent<SphereCollider>(), rig.body));
}

TEST_F(ThrowTest, FewerSamplesAreStillDividedByNine) {
  startUp();
  // Posed a frame before the press, so that the jump from the starting pose to this one is over
  // before the marker takes its first sample.
  handAt(Controller::RightTouch, Vec3(0.2f, 1.1f, 0.2f));
  runFrames(1);
  trigger(Controller::RightTouch, 1.0f);
  runFrames(1);
  TeleportThrower* held = teleporter.marker(false);
  ASSERT_NE(held, nullptr);
  TeleportThrower& marker = *held;
  runFrames(4);
  // Dividing by nine can be told from dividing by the count only while the marker holds fewer
  // samples than it can use. At least two are needed for a movement between samples to exist.
  ASSERT_LT(marker.sampleCount(), 9u);
  ASSERT_GE(marker.sampleCount(), 2u);
  // Moving the hand 0.09 m between two samples: (0.09 m) / 9 per step.
  const std::size_t before = marker.sampleCount();
  handAt(Controller::RightTouch, Vec3(0.2f, 1.1f, 0.2f) + Vec3(0.0f, 0.0f, 0.09f));
  runFrames(2);
  ASSERT_GT(marker.sampleCount(), before);
  // Divided by the number of samples less one, it would be about 0.03.
  EXPECT_NEAR(marker.GetWorldVelocity().z, 0.09f / 9.0f, 2e-3f);
}

TEST_F(ThrowTest, AZeroThrowGainThrowsWithTheUnscaledVelocity) {
  startUp();
  trigger(Controller::RightTouch, 1.0f);
  runFrames(1);
  TeleportThrower* held = teleporter.marker(false);
  ASSERT_NE(held, nullptr);
  TeleportThrower& marker = *held;
  marker.addedThrowForce = 0.0f;
  runFrames(3);
  handAt(Controller::RightTouch, Vec3(0.2f, 1.1f, 1.1f));
  runFrames(2);
  // Read before the drop, since this is the value the throw is compared with. The trigger is still
  // held, so Drop() is called directly. As an example, a v.z of 0.1 and a step of 0.02 s give 5
  // m/s from the first impulse and 10 m/s after the second.
  const Vec3 v = marker.GetWorldVelocity();
  ASSERT_GT(v.z, 0.0f);
  marker.Drop();
  Rigidbody* rigidbody = marker.getComponent<Rigidbody>();
  ASSERT_NE(rigidbody, nullptr);
  Rigidbody& body = *rigidbody;
  EXPECT_FALSE(body.isKinematic);
  // The first of the two equal impulses: v per step (unscaled), with a mass of 1.
  EXPECT_NEAR(body.velocity().z, v.z / engine.time().fixedDeltaTime, 1e-3f);
  runFrames(2);
  EXPECT_NEAR(body.velocity().z, 2.0f * v.z / engine.time().fixedDeltaTime, 0.1f) << "the impulse is given twice";
}

TEST_F(ThrowTest, TheNextPressTeleportsToTheMarkerAndRemovesIt) {
  startUp();
  trigger(Controller::RightTouch, 1.0f);
  runFrames(1);
  TeleportThrower* held = teleporter.marker(false);
  ASSERT_NE(held, nullptr);
  TeleportThrower& marker = *held;
  // Keeps the released marker hanging where it was let go, so the spot read below is still right
  // when the next press teleports there.
  marker.stayKinematic = true;
  trigger(Controller::RightTouch, 0.0f);
  runFrames(1);
  const Vec3 spot = marker.transform().position();
  trigger(Controller::RightTouch, 1.0f);
  runFrames(1);
  EXPECT_NEAR(player.position().z, spot.z, 0.01f);
  EXPECT_NEAR(player.position().y, spot.y + core.GetHeight(), 0.05f);
  // The removal shows one frame after the teleport. The marker reference must not be used from
  // here on, so the test asks the teleporter again.
  runFrames(1);
  EXPECT_EQ(teleporter.marker(false), nullptr);
}

TEST_F(ThrowTest, EachHandHasItsOwnMarker) {
  startUp();
  pressAndRelease(Controller::RightTouch, 1);
  TeleportThrower* right = teleporter.marker(false);
  ASSERT_NE(right, nullptr);
  trigger(Controller::LeftTouch, 1.0f);
  runFrames(1);
  EXPECT_NE(teleporter.marker(true), nullptr);
  // Comparing with the earlier pointer shows that the right marker is the same one, neither
  // replaced nor used up by the left press.
  EXPECT_EQ(teleporter.marker(false), right) << "a left press never teleports to the right marker";
}

// ---- Switch and helpers ----

TEST_F(SchemeTest, TheLocomotionSwitchRestoresTheStartAfterTwoPresses) {
  SceneObject& teleportRig = scene().createObject("TeleportSetUp");
  auto& teleportCore = teleportRig.addComponent<VRMovementOculus>();
  auto& teleportRotate = teleportRig.addComponent<VROculusRotate>();
  auto& teleport = teleportRig.addComponent<VROculusTeleport>();
  // Keeps the teleport scheme itself idle, as the test looks only at which components are enabled.
  // The teleport set-up then starts switched off while the rig's is on, so the first press has to
  // flip both sides.
  teleport.canTeleport = false;
  teleportCore.setEnabled(false);
  teleportRotate.setEnabled(false);
  teleport.setEnabled(false);
  SceneObject& holder = scene().createObject("Switch");
  auto& sw = holder.addComponent<KOVA_LocomotionSwitch>();
  sw.toggleButton = Button::Two;
  sw.MovementFree = rig.root;
  sw.MovementTeleport = teleportRig;
  startUp();
  // The release frame makes the next call a new press; a button that stayed down would not be a
  // second one.
  auto click = [&] {
    device.setButton(Controller::LeftTouch, Button::Two, true);
    runFrames(1);
    device.setButton(Controller::LeftTouch, Button::Two, false);
    runFrames(1);
  };
  click();
  EXPECT_FALSE(core.enabled());
  EXPECT_FALSE(rotate.enabled());
  EXPECT_TRUE(teleportCore.enabled());
  EXPECT_TRUE(teleportRotate.enabled());
  EXPECT_TRUE(teleport.enabled());
  click();
  EXPECT_TRUE(core.enabled());
  EXPECT_TRUE(rotate.enabled());
  EXPECT_FALSE(teleportCore.enabled());
  EXPECT_FALSE(teleport.enabled());
}

TEST_F(SchemeTest, KillZonesRespawnThePlayerOnly) {
  auto& respawn = rig.root.addComponent<PlayerRespawnManager>();
  SceneObject& zone = scene().createObject("KillZone");
  // With a depth of 2 the zone reaches from z = 9 to z = 11, so a rig placed at z = 10 stands
  // inside it.
  zone.transform().setPosition(Vec3(0.0f, 1.0f, 10.0f));
  BoxCollider& box = zone.addComponent<BoxCollider>();
  box.size = Vec3(4.0f, 2.0f, 2.0f);
  box.isTrigger = true;
  box.refresh();
  zone.addComponent<PlayerKillZones>();
  startUp();
  // The test never sets a respawn place, so the manager has to have taken the rig's starting
  // position by now.
  EXPECT_EQ(respawn.respawnArea, start);

  rig.root.setTag("Untagged");
  player.setPosition(start + Vec3(0.0f, 0.0f, 10.0f));
  runFrames(3);
  EXPECT_GT(player.position().z, 9.0f) << "an untagged body is left alone";

  rig.root.setTag("Player");
  // The rig is moved out of the zone for a few frames first, so that going back in counts as a new
  // entry, this time with the player's tag.
  player.setPosition(start + Vec3(0.0f, 0.0f, 5.0f));
  runFrames(3);
  player.setPosition(start + Vec3(0.0f, 0.0f, 10.0f));
  runFrames(3);
  EXPECT_NEAR(player.position().z, start.z, 0.01f);
}

// Room scale on a device that refuses it ends at the stationary height, but without the recentring
// that a stationary request brings. That is why the height and the number of recentres are listed
// separately.
struct HeightCase {
  const char* name;
  TrackingSpace space;
  bool deviceHasRoomScale;
  float height;
  int recentres;
};

class CameraHeightTest : public SchemeTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(CameraHeightTest, LiftsTheContainer) {
  headset.setRoomScaleSupported(GetParam().deviceHasRoomScale);
  SceneObject& container = scene().createObject("Container");
  container.transform().setLocalPosition(Vec3(1.0f, 5.0f, 2.0f));
  SceneObject& holder = scene().createObject("Height");
  // Held inactive while the fields are filled in, so that the component wakes with its space and
  // container already chosen. The count is read after waking, so it covers just the two frames
  // that follow.
  holder.setActive(false);
  auto& height = holder.addComponent<SetCorrectCameraHeight>();
  height.m_TrackingSpace = GetParam().space;
  height.m_CameraFloorOffsetObject = container;
  holder.setActive(true);
  const int before = headset.trackingRecenterCount();
  runFrames(2);
  // The container's x and z have to survive and only the height is replaced: the 5 it starts with
  // is overwritten, not added to.
  EXPECT_EQ(container.transform().localPosition(), Vec3(1.0f, GetParam().height, 2.0f));
  EXPECT_EQ(headset.trackingRecenterCount() - before, GetParam().recentres);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraHeightTest,
                         ::testing::Values(HeightCase{"Stationary", TrackingSpace::Stationary, true, 1.36144f, 1},
                                           HeightCase{"RoomScale", TrackingSpace::RoomScale, true, 0.0f, 0},
                                           HeightCase{"RoomScaleRefused", TrackingSpace::RoomScale, false, 1.36144f,
                                                      0}),
                         byName);

TEST_F(SchemeTest, CameraHeightWithoutAContainerUsesItsOwnObject) {
  ExpectLog warned(engine, LogLevel::Warning, "no camera container was specified");
  SceneObject& holder = scene().createObject("Height");
  holder.addComponent<SetCorrectCameraHeight>();
  runFrames(1);
  // Without a container the component lifts the object it sits on, after the warning.
  EXPECT_FLOAT_EQ(holder.transform().localPosition().y, 1.36144f);
}

struct CheckerCase {
  const char* name;
  bool teleportEnabled;
  const char* line;
};

class TeleportCheckerTest : public SchemeTest, public ::testing::WithParamInterface<CheckerCase> {};

TEST_P(TeleportCheckerTest, ShowsTheHelpOnlyWhenTheTeleportIsOn) {
  SceneObject& setUp = scene().createObject("TeleportSetUp");
  auto& teleport = setUp.addComponent<VROculusTeleport>();
  // False in both cases, yet the help is expected when the component is enabled. The check
  // therefore rests on the enabled state and not on this field.
  teleport.canTeleport = false;
  teleport.setEnabled(GetParam().teleportEnabled);
  SceneObject& help = scene().createObject("Help");
  // The help and the pointer start hidden, so finding them visible later proves that the check
  // switched them on.
  help.setActive(false);
  SceneObject& pointer = scene().createObject("Pointer");
  pointer.setActive(false);
  auto& checker = scene().createObject("Checker").addComponent<KOVA_TeleportCheckerMessage>();
  checker.MovementTeleport = setUp;
  checker.teleportHelp = help.transform();
  checker.pointer = pointer;
  runFrames(1);
  EXPECT_TRUE(engine.log().contains(GetParam().line));
  EXPECT_EQ(help.activeSelf(), GetParam().teleportEnabled);
  EXPECT_EQ(pointer.activeSelf(), GetParam().teleportEnabled);
  checker.TeleportMessageOff();
  EXPECT_FALSE(help.activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, TeleportCheckerTest,
                         ::testing::Values(CheckerCase{"On", true, "Teleport active need message"},
                                           CheckerCase{"Off", false, "Teleport is not active its OK"}),
                         byName);

TEST_F(SchemeTest, DeveloperKeysQuitRecentreAndReload) {
  scene().createObject("Keys").addComponent<EscapeAndRecenter>();
  runFrames(1);
  const int before = headset.trackingRecenterCount();
  engine.keyboard().setHeld(Key::Space, true);
  runFrames(1);
  EXPECT_EQ(headset.trackingRecenterCount(), before + 1);
  // Checked before Escape goes down, to show that Space alone does not ask to quit.
  EXPECT_FALSE(engine.quitRequested());
  engine.keyboard().setHeld(Key::Escape, true);
  runFrames(1);
  EXPECT_TRUE(engine.quitRequested());
}

TEST_F(SchemeTest, MovementSFXBobsWithAnAmplitudeOfAmountOverTimeScaleAndStep) {
  SceneObject& bobber = scene().createObject("Bobber");
  auto& sfx = bobber.addComponent<MovementSFX>();
  sfx.amount = 0.01f;
  float low = 0.0f, high = 0.0f;
  // The frames have to cover a full swing in both directions; with fewer, the extremes would not
  // be reached and the range would come out below 0.2.
  for (int i = 0; i < 200; ++i) {
    runFrames(1);
    low = std::min(low, bobber.transform().position().y);
    high = std::max(high, bobber.transform().position().y);
  }
  // amount / (timeScale × step) = 0.01 / (5 × 0.02) = 0.1 either side of the middle.
  EXPECT_NEAR(high - low, 0.2f, 0.03f);
}

}  // namespace
}  // namespace fernway::testing
