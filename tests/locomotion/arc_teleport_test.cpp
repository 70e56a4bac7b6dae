/*
 * Checks teleporting from aim to landing: pressing a hand's button starts the aim, the held aim
 * draws a line and places a marker if the landing is allowed, and releasing moves the rig. The
 * tests pose a hand, press, read the marker, line colour and arc points, then release and compare
 * the rig's position with the landing read beforehand. Parameter tables cover the rules for
 * judging a hit and the minimum range of the straight ray. The curve sampling of the line
 * component is tested as well, once without a scene.
 */
#include "locomotion/arc_teleport.hpp"

#include <gtest/gtest.h>

#include "platform/nav/nav_mesh.hpp"
#include "rig_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

// A rig with an arc teleport on the right (or either) hand: the line object and the marker beside
// the rig, every layer hit.
class TeleportTest : public RigFixture {
 protected:
  NavMesh& nav = engine.install<NavMesh>();
  SceneObject& lineObject = scene().createObject("TeleportLine");
  LineRenderer& lineRenderer = lineObject.addComponent<LineRenderer>();
  LineArcSystem& line = lineObject.addComponent<LineArcSystem>();
  SceneObject& marker = scene().createObject("TeleportMarker");
  // Has to stay below the line and the marker: makeTeleport binds both, and members initialise in
  // declaration order.
  VROculusTeleport& teleport = makeTeleport();

  VROculusTeleport& makeTeleport() {
    VROculusTeleport& t = rig.root.addComponent<VROculusTeleport>();
    t.teleportLine = line;
    t.teleportPoint = marker.transform();
    t.myLayers = LayerMask::all();
    return t;
  }

  // The hand at its usual place, pitched down by `pitch` degrees.
  void aim(Controller hand, float pitch, const Vec3& position = Vec3(0.2f, 1.1f, 0.2f)) {
    device.setHandPose(hand, position, fromEuler(Vec3(pitch, 0.0f, 0.0f)));
  }
  // Leaves the button down, so the aim stays active until release is called. The single frame is
  // what lets the components see the press.
  void press(Controller hand = Controller::RightTouch) {
    device.setButton(hand, Button::One, true);
    runFrames(1);
  }
  void release(Controller hand = Controller::RightTouch) {
    device.setButton(hand, Button::One, false);
    runFrames(1);
  }
  Color lineColor() { return lineRenderer.material().color(); }
};

// Follows one whole teleport. While aiming, the marker must coincide with the last point of the
// line; after the release the aim, marker and line are gone, and the rig stands at the landing
// raised by GetHeight, which equals the body's height.
TEST_F(TeleportTest, AnArcAtTheGroundShowsTheMarkerAndTheRigLandsGetHeightAboveItBehindAFade) {
  startUp();
  aim(Controller::RightTouch, 30.0f);
  press();
  ASSERT_TRUE(teleport.aiming());
  ASSERT_TRUE(marker.activeSelf());
  EXPECT_TRUE(lineRenderer.enabled());
  EXPECT_NEAR(marker.transform().position().y, 0.0f, 1e-3f);
  EXPECT_GT(marker.transform().position().z, 1.5f);
  EXPECT_EQ(lineColor(), teleport.canTeleportColor);
  ASSERT_GE(lineRenderer.positionCount(), 3);
  EXPECT_EQ(lineRenderer.positions.back(), marker.transform().position());
  // The first segment is one step of flight: forwardForce / lineResolution.
  EXPECT_NEAR(glm::distance(lineRenderer.positions[0], lineRenderer.positions[1]), 0.4f, 1e-4f);

  // Copied before the release, which hides the marker and moves the rig.
  const Vec3 landing = marker.transform().position();
  release();
  EXPECT_FALSE(teleport.aiming());
  EXPECT_FALSE(marker.activeSelf());
  EXPECT_FALSE(lineRenderer.enabled());
  EXPECT_TRUE(rig.fader.fading());
  const Vec3 placed = player.position();
  // One frame of the controller's own settling has passed since.
  EXPECT_NEAR(placed.x, landing.x, 0.01f);
  EXPECT_NEAR(placed.z, landing.z, 0.01f);
  EXPECT_NEAR(placed.y, landing.y + core.GetHeight(), 0.01f);
  EXPECT_FLOAT_EQ(core.GetHeight(), rig.body.height);
}

TEST_F(TeleportTest, AnArcThatMissesEverythingStopsAtAThousandSegmentsAndIsRed) {
  teleport.myLayers = LayerMask::none();  // nothing is ever hit
  startUp();
  aim(Controller::RightTouch, 30.0f);
  press();
  // A line of n segments has n + 1 points, hence the added one.
  EXPECT_EQ(lineRenderer.positionCount(), static_cast<int>(VROculusTeleport::kMaxArcSegments) + 1);
  EXPECT_FALSE(marker.activeSelf());
  EXPECT_EQ(lineColor(), teleport.canNotTeleportColor);
  release();
  EXPECT_NEAR(glm::distance(player.position(), start), 0.0f, 0.05f);
}

TEST_F(TeleportTest, ReleasingWithoutAnAimDoesNothing) {
  startUp();
  release();
  runFrames(1);
  EXPECT_NEAR(glm::distance(player.position(), start), 0.0f, 0.05f);
}

// One row of the rule table: the mode under test, the tag put on the ground, and whether the
// landing should be allowed. `name` becomes part of the test's name, so it must be unique and
// alphanumeric.
struct RuleCase {
  const char* name;
  TeleportType mode;
  const char* groundTag;
  bool valid;
};

class TeleportRuleTest : public TeleportTest, public ::testing::WithParamInterface<RuleCase> {};

// `theTag` is set in every mode, so the AnyCollider and NavMesh rows also show that an untagged
// ground is accepted where tags do not matter.
TEST_P(TeleportRuleTest, JudgesTheHitByTheMode) {
  teleport.TeleportMode = GetParam().mode;
  teleport.theTag = "Floor";
  ground.object().setTag(GetParam().groundTag);
  // The mesh is built from the scene as it stands, with the ground already in it. The other modes
  // are judged without any mesh.
  if (GetParam().mode == TeleportType::NavMesh) {
    ASSERT_TRUE(nav.build(scene()));
  }
  startUp();
  aim(Controller::RightTouch, 30.0f);
  press();
  EXPECT_EQ(marker.activeSelf(), GetParam().valid);
  EXPECT_EQ(lineColor(), GetParam().valid ? teleport.canTeleportColor : teleport.canNotTeleportColor);
}

INSTANTIATE_TEST_SUITE_P(Cases, TeleportRuleTest,
                         ::testing::Values(RuleCase{"AnyColliderUntagged", TeleportType::AnyCollider, "Untagged", true},
                                           RuleCase{"TagMatching", TeleportType::Tag, "Floor", true},
                                           RuleCase{"TagOther", TeleportType::Tag, "Untagged", false},
                                           RuleCase{"TaggedPointMatching", TeleportType::TaggedPoint, "Floor", true},
                                           RuleCase{"TaggedPointOther", TeleportType::TaggedPoint, "Rock", false},
                                           RuleCase{"NavMeshOnTheMesh", TeleportType::NavMesh, "Untagged", true}),
                         byName);

// Shows that hitting a collider is not enough in this mode. The slab is centred at y = 1 and 1
// high, so its top is at 1.5; its near edge is at z = 4 - 3 = 1, close enough for a shallow arc
// from a raised hand to come down on it.
TEST_F(TeleportTest, TheNavigationMeshRuleRefusesALandingOffTheMesh) {
  teleport.TeleportMode = TeleportType::NavMesh;
  ASSERT_TRUE(nav.build(scene()));
  // A slab added after the build is not on the mesh; its top is 1.5 m above the ground, beyond
  // the 1 m the rule searches.
  SceneObject& slab = scene().createObject("Slab");
  slab.transform().setPosition(Vec3(0.0f, 1.0f, 4.0f));
  BoxCollider& box = slab.addComponent<BoxCollider>();
  box.size = Vec3(6.0f, 1.0f, 6.0f);
  box.refresh();
  startUp();
  aim(Controller::RightTouch, 10.0f, Vec3(0.2f, 2.0f, 0.2f));
  press();
  // Guards the checks that follow: an arc that missed everything would also hide the marker and
  // turn the line red, without the mesh having been asked.
  ASSERT_NEAR(teleport.arcPoints().back().y, 1.5f, 1e-3f) << "the arc lands on the slab";
  EXPECT_FALSE(marker.activeSelf());
  EXPECT_EQ(lineColor(), teleport.canNotTeleportColor);
  release();
  EXPECT_NEAR(glm::distance(player.position(), start), 0.0f, 0.05f);
}

// The time of 2 s would leave the rig far short one frame after the release if it applied here, so
// reaching the landing by then shows that the fade path ignores it.
TEST_F(TeleportTest, FadeTeleportPlacesAtOnceWhateverTheTeleportTime) {
  teleport.teleportTime = 2.0f;
  startUp();
  aim(Controller::RightTouch, 30.0f);
  press();
  const Vec3 landing = marker.transform().position();
  release();
  EXPECT_NEAR(player.position().z, landing.z, 0.01f);
}

// One frame into a 1 s glide the rig must still be over half a metre short, which rules out a
// jump. After 1.1 s, slightly longer than the glide, it has arrived.
TEST_F(TeleportTest, WithoutAFadeTheRigGlidesOverTheTeleportTime) {
  teleport.fadeTeleport = false;
  teleport.teleportTime = 1.0f;
  startUp();
  aim(Controller::RightTouch, 30.0f);
  press();
  const Vec3 landing = marker.transform().position();
  release();
  EXPECT_FALSE(rig.fader.fading());
  EXPECT_LT(player.position().z, landing.z - 0.5f);
  runFor(1.1);
  EXPECT_NEAR(player.position().z, landing.z, 0.05f);
}

// The first arc point lies at the aiming hand, so its x tells which hand leads: 0.4 left of the
// rig at first, then to the right once the other hand presses. The left button stays down
// throughout, yet the right hand's release ends the aim.
TEST_F(TeleportTest, InBothHandModeTheAimFollowsTheHandThatPressedAndEitherReleaseEndsIt) {
  ASSERT_EQ(core.ControlsOn, eControllerType::Both);
  startUp();
  aim(Controller::LeftTouch, 30.0f, Vec3(-0.4f, 1.1f, 0.2f));
  aim(Controller::RightTouch, 30.0f, Vec3(0.4f, 1.1f, 0.2f));
  press(Controller::LeftTouch);
  EXPECT_NEAR(teleport.arcPoints().front().x, player.position().x - 0.4f, 1e-4f);
  EXPECT_LT(marker.transform().position().x, player.position().x);
  // A press and release on the right hand ends the aim begun on the left.
  device.setButton(Controller::RightTouch, Button::One, true);
  runFrames(1);
  EXPECT_GT(teleport.arcPoints().front().x, player.position().x) << "a new press takes over the aim";
  release(Controller::RightTouch);
  EXPECT_FALSE(teleport.aiming());
}

TEST_F(TeleportTest, AMissingLineOrMarkerDisablesTheComponent) {
  teleport.teleportLine.reset();
  runFrames(1);
  // The logged name differs from the field's, teleportLine; the test matches the text as logged.
  EXPECT_TRUE(engine.log().contains("teleportBlinkLine was not assigned disabling"));
  EXPECT_FALSE(teleport.enabled());
}

TEST_F(TeleportTest, AMissingMarkerIsReported) {
  teleport.teleportPoint.reset();
  runFrames(1);
  EXPECT_TRUE(engine.log().contains("teleportPoint was not assigned disabling"));
  EXPECT_FALSE(teleport.enabled());
}

// With canTeleport off, the missing marker that would disable the component in the test above is
// neither logged nor acted on.
TEST_F(TeleportTest, ASwitchedOffTeleportChecksNothing) {
  teleport.canTeleport = false;
  teleport.teleportPoint.reset();
  runFrames(1);
  EXPECT_FALSE(engine.log().contains("not assigned"));
  EXPECT_TRUE(teleport.enabled());
}

// Straight-ray mode: a wall ahead whose face is `distance` from the rig.
struct RayCase {
  const char* name;
  float distance;
  bool judged;
};

class TeleportRayTest : public TeleportTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(TeleportRayTest, HitsNoFartherThanTheMinimumHideLineAndMarker) {
  teleport.useArcTeleporter = false;
  startUp();
  // The hand level with the rig's origin, so the hit's distance from the rig is the wall's.
  const Vec3 rigPosition = player.position();
  aim(Controller::RightTouch, 0.0f, Vec3(0.0f, 0.0f, 0.0f));
  SceneObject& wall = scene().createObject("Wall");
  // The box is 1 deep, so its centre goes half a metre beyond the wanted distance to put the near
  // face exactly there. The wall is added after start-up because it is placed from the rig's
  // position at that point.
  wall.transform().setPosition(rigPosition + Vec3(0.0f, 0.0f, GetParam().distance + 0.5f));
  BoxCollider& box = wall.addComponent<BoxCollider>();
  box.size = Vec3(4.0f, 4.0f, 1.0f);
  box.refresh();
  press();
  EXPECT_EQ(marker.activeSelf(), GetParam().judged);
  EXPECT_EQ(lineRenderer.enabled(), GetParam().judged);
  if (GetParam().judged) {
    // Further frames of the same aim must leave the marker in place. For the 4.01 row it stands
    // 4.01 - 0.2 = 3.81 in front of the rig.
    runFrames(5);
    EXPECT_NEAR(marker.transform().position().z, rigPosition.z + GetParam().distance - 0.2f, 1e-3f)
        << "the marker stands teleportGive short of the hit";
  }
}

// The limit itself is refused: 4.0 shows nothing, while 4.01 is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, TeleportRayTest,
                         ::testing::Values(RayCase{"Nearer", 3.0f, false}, RayCase{"AtTheMinimum", 4.0f, false},
                                           RayCase{"JustBeyond", 4.01f, true}),
                         byName);

// Six positions are spread evenly over t = 0 to 1, in steps of 1/5, so index 2 is t = 0.4. There x
// = 0.48 * 1 + 0.16 * 2 = 0.8 and y = 0.48 * 2 = 0.96.
TEST(LineArcSystemCurve, SamplesTheBezierOfThePointsEndsIncluded) {
  const std::vector<Vec3> points{Vec3(0.0f), Vec3(1.0f, 2.0f, 0.0f), Vec3(2.0f, 0.0f, 0.0f)};
  // 2.5 samples per point round to 2 (halves to even): 6 positions.
  const std::vector<Vec3> curve = LineArcSystem::MakeSmoothCurve(points, 2.5f);
  ASSERT_EQ(curve.size(), 6u);
  EXPECT_EQ(curve.front(), points.front());
  EXPECT_EQ(curve.back(), points.back());
  // The quadratic at t = 0.4: (1-t)²·P0 + 2t(1-t)·P1 + t²·P2.
  EXPECT_NEAR(curve[2].x, 0.8f, 1e-5f);
  EXPECT_NEAR(curve[2].y, 0.96f, 1e-5f);
  EXPECT_EQ(LineArcSystem::MakeSmoothCurve(points, 0.0f).size(), 3u) << "at least one sample per point";
}

// Three control points at 4 samples each give the 12 positions. Index 5 is t = 5/11, where a
// middle point raised by 1 lifts the curve by 2t(1-t), about 0.496, hence the bound of 0.4. The
// colour passed in has alpha 1, which the line's own 0.25 replaces.
TEST_F(TeleportTest, CreateLineDrawsTheCurveWithItsOwnAlpha) {
  line.smoothness = 4.0f;
  line.AppogeePoint = 0.5f;
  line.curveOffset = Vec2(0.0f, 1.0f);
  line.Alpha = 0.25f;
  runFrames(1);
  EXPECT_FALSE(lineRenderer.enabled()) << "hidden at start";
  line.CreateLine(Vec3(0.0f), Vec3(4.0f, 0.0f, 0.0f), Color(1.0f, 0.5f, 0.0f, 1.0f));
  EXPECT_TRUE(lineRenderer.enabled());
  EXPECT_EQ(lineRenderer.positionCount(), 12);
  EXPECT_EQ(lineObject.transform().position(), Vec3(0.0f));
  EXPECT_GT(lineRenderer.positions[5].y, 0.4f) << "the middle is lifted by the curve offset";
  EXPECT_EQ(lineColor(), Color(1.0f, 0.5f, 0.0f, 0.25f));
}

}  // namespace
}  // namespace fernway::testing
