/*
 * Checks how a character controller moves against walls, steps, ceilings and slopes, and which
 * contacts it reports. A test places static colliders and a controller, calls move once or many
 * times, and compares the position with limits worked out from the controller's radius, height and
 * skin width. The contact flags and the grounded state describe the latest move, so they are read
 * before another one is made. Physics steps run only where a test asks for them.
 */
#include <gtest/gtest.h>

#include "physics_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

using ControllerTest = PhysicsTest;

// A wall whose face towards the origin is the plane x = 1.5, as a box or as a one-sided mesh.
enum class WallKind { Box, Mesh };
FERNWAY_ENUM(WallKind, Box, Mesh)

class ControllerWallTest : public PhysicsTest, public ::testing::WithParamInterface<WallKind> {
 protected:
  void buildWall() {
    if (GetParam() == WallKind::Box) {
      // The centre at x = 2 less half the width of 1 puts the near face at 1.5.
      staticBox("Wall", Vec3(2.0f, 2.0f, 0.0f), Vec3(1.0f, 4.0f, 100.0f));
      return;
    }
    auto& mesh = object("Wall").addComponent<MeshCollider>();
    mesh.vertices = {{1.5f, 0.0f, -50.0f}, {1.5f, 4.0f, -50.0f}, {1.5f, 4.0f, 50.0f}, {1.5f, 0.0f, 50.0f}};
    // On a one-sided mesh the order of the indices settles which side stops the controller, so it
    // must not be changed.
    mesh.triangles = {0, 1, 2, 0, 2, 3};
    mesh.refresh();
  }
};

TEST_P(ControllerWallTest, SlidesAlongAWallAndNeverPassesThrough) {
  ground();
  buildWall();
  CharacterController& cc = controller(Vec3(0.0f, 1.1f, 0.0f));
  // The centre can come no closer to the wall than the radius; the small addition allows for
  // rounding.
  const float limit = 1.5f - cc.radius + 1e-4f;
  bool touchedSide = false;
  for (int frame = 0; frame < 200; ++frame) {
    // Walking diagonally into the wall under gravity; every tenth frame a big lunge.
    const Vec3 motion = frame % 10 == 9 ? Vec3(3.0f, -0.05f, 0.2f) : Vec3(0.1f, -0.05f, 0.1f);
    const CollisionFlags flags = cc.move(motion);
    touchedSide = touchedSide || hasAny(flags, CollisionFlags::Sides);
    ASSERT_LE(cc.transform().position().x, limit) << "frame " << frame;
    steps(1);
  }
  EXPECT_TRUE(touchedSide);
  // The 180 short moves and 20 lunges ask for 22 m along z, so 15 m allows some loss to sliding
  // but not a controller stuck at the wall.
  EXPECT_GT(cc.transform().position().z, 15.0f) << "slid along the wall";
  EXPECT_GT(cc.transform().position().x, limit - cc.skinWidth - 0.01f) << "stays against the wall";
  EXPECT_TRUE(cc.isGrounded());
}

INSTANTIATE_TEST_SUITE_P(Walls, ControllerWallTest, ::testing::Values(WallKind::Box, WallKind::Mesh), byEnumName);

TEST_F(ControllerTest, FallsUntilGroundedAndAnUpwardNudgeClearsTheFlag) {
  ground();
  CharacterController& cc = controller(Vec3(0.0f, 2.0f, 0.0f));
  EXPECT_FALSE(cc.isGrounded());
  // Counts the moves before the landing one, as the loop ends on the result of move itself. The
  // cap keeps a controller that does not land from looping forever.
  int framesToLand = 0;
  while (!hasAny(cc.move(Vec3(0.0f, -0.05f, 0.0f)), CollisionFlags::Below) && framesToLand < 100) ++framesToLand;
  EXPECT_TRUE(cc.isGrounded());
  EXPECT_EQ(cc.collisionFlags(), CollisionFlags::Below);
  const float feet = cc.transform().position().y - cc.height / 2;
  EXPECT_GE(feet, 0.0f);
  EXPECT_LE(feet, cc.skinWidth + 1e-3f);
  EXPECT_GE(framesToLand, 15);  // about 1 m at 5 cm a move

  // A rise of 1 mm barely leaves the floor. Being grounded therefore depends on the last move
  // having met the ground, not on how near it is.
  cc.move(Vec3(0.0f, 0.001f, 0.0f));
  EXPECT_FALSE(cc.isGrounded());
  EXPECT_EQ(cc.collisionFlags(), CollisionFlags::None);
  cc.move(Vec3(0.0f, -0.05f, 0.0f));
  EXPECT_TRUE(cc.isGrounded());
}

TEST_F(ControllerTest, ClimbsAStepLowerThanStepOffsetButNotAHigherOne) {
  ground();
  staticBox("Step", Vec3(2.0f, 0.125f, 0.0f), Vec3(2.0f, 0.25f, 2.0f));  // 0.25 m, from x = 1
  staticBox("Ledge", Vec3(2.0f, 0.25f, 5.0f), Vec3(2.0f, 0.5f, 2.0f));   // 0.5 m, from x = 1
  CharacterController& low = controller(Vec3(0.0f, 1.05f, 0.0f));
  CharacterController& high = controller(Vec3(0.0f, 1.05f, 5.0f));
  // Forty moves ask for 2 m, so both controllers would end at x = 2, well past the edges at x = 1,
  // if nothing held them.
  for (int frame = 0; frame < 40; ++frame) {
    low.move(Vec3(0.05f, -0.05f, 0.0f));
    high.move(Vec3(0.05f, -0.05f, 0.0f));
  }
  EXPECT_GT(low.transform().position().x, 1.5f);
  // The feet stand on top of the step, at most about a skin width above it.
  EXPECT_NEAR(low.transform().position().y - low.height / 2, 0.25f, low.skinWidth + 1e-3f);
  EXPECT_TRUE(low.isGrounded());
  EXPECT_LE(high.transform().position().x, 1.0f - high.radius + 1e-4f);
  EXPECT_NEAR(high.transform().position().y - high.height / 2, 0.0f, high.skinWidth + 1e-3f);
  EXPECT_TRUE(hasAny(high.collisionFlags(), CollisionFlags::Sides));
}

TEST_F(ControllerTest, ReportsAboveUnderACeiling) {
  ground();
  staticBox("Ceiling", Vec3(0.0f, 3.0f, 0.0f), Vec3(10.0f, 1.0f, 10.0f));  // underside at 2.5
  CharacterController& cc = controller(Vec3(0.0f, 1.05f, 0.0f));
  // Unhindered, the centre itself would rise to 3.05, above the underside, so the ceiling has to
  // cut the move short.
  const CollisionFlags flags = cc.move(Vec3(0.0f, 2.0f, 0.0f));
  EXPECT_TRUE(hasAny(flags, CollisionFlags::Above));
  EXPECT_LE(cc.transform().position().y + cc.height / 2, 2.5f);
}

TEST_F(ControllerTest, SteepSlopeIsAWallAndGentleSlopeIsClimbed) {
  ground();
  // Ramps rising towards +x, their low edges near x = 1.
  for (auto [name, degrees, z] : {std::tuple{"Gentle", 20.0f, 0.0f}, std::tuple{"Steep", 60.0f, 6.0f}}) {
    SceneObject& ramp = object(name, Vec3(1.0f + 5.0f * std::cos(glm::radians(degrees)), 0.0f, z));
    ramp.transform().setEulerAngles(Vec3(0.0f, 0.0f, degrees));
    auto& box = ramp.addComponent<BoxCollider>();
    box.size = Vec3(10.0f, 0.2f, 3.0f);
    box.center = Vec3(0.0f, 0.0f, 0.0f);
    box.refresh();
    // Moves the centre half the length of 10 m up the slope, so the low end of the ramp's middle
    // line is at x = 1, y = 0. For 20 degrees the centre is about (5.70, 1.71), for 60 degrees
    // about (3.5, 4.33).
    ramp.transform().setPosition(
        Vec3(1.0f + 5.0f * std::cos(glm::radians(degrees)), 5.0f * std::sin(glm::radians(degrees)), z));
  }
  // The ramps were moved after their colliders were refreshed, so a step runs before the
  // controllers meet them.
  steps(1);
  CharacterController& gentle = controller(Vec3(-1.0f, 1.05f, 0.0f));
  CharacterController& steep = controller(Vec3(-1.0f, 1.05f, 6.0f));
  // Eighty moves ask for 4 m from x = -1: 2 m over level ground and 2 m past the foot of the ramp.
  for (int frame = 0; frame < 80; ++frame) {
    gentle.move(Vec3(0.05f, -0.05f, 0.0f));
    steep.move(Vec3(0.05f, -0.05f, 0.0f));
  }
  // About 2 m along a 20 degree ramp: some 0.7 to 0.9 m up, the capsule's rounded foot ahead.
  EXPECT_GT(gentle.transform().position().y, 1.75f) << "walked up";
  EXPECT_LT(gentle.transform().position().y, 2.05f);
  EXPECT_LT(steep.transform().position().x, 1.0f) << "held at the foot of the steep one";
  EXPECT_LT(steep.transform().position().y, 1.1f);
  // Both flags come from one move: the steep slope counts as a wall while the floor still carries
  // the controller.
  EXPECT_EQ(steep.collisionFlags(), CollisionFlags::Sides | CollisionFlags::Below);
}

TEST_F(ControllerTest, IsPushedOutOfAStaticColliderMovedIntoIt) {
  ground();
  CharacterController& cc = controller(Vec3(0.0f, 1.05f, 0.0f));
  BoxCollider& wall = staticBox("Wall", Vec3(5.0f, 1.0f, 0.0f), Vec3(1.0f, 2.0f, 4.0f));
  steps(1);
  wall.transform().setPosition(Vec3(0.8f, 1.0f, 0.0f));  // its face now at x = 0.3, inside the capsule
  steps(1);
  // The motion is straight down, so any change in x can only come from being pushed out of the
  // wall.
  cc.move(Vec3(0.0f, -0.01f, 0.0f));
  EXPECT_LE(cc.transform().position().x, 0.3f - cc.radius + 1e-3f);
  EXPECT_TRUE(cc.isGrounded());
}

TEST_F(ControllerTest, VelocityIsTheLastMoveOverTheFrameTime) {
  CharacterController& cc = controller(Vec3(0.0f, 1.05f, 0.0f));
  // Set by hand because no frame is run: 1 m in 0.5 s must give 2 m/s. There is no collider in the
  // way to shorten the move.
  engine.time().deltaTime = 0.5f;
  cc.move(Vec3(1.0f, 0.0f, 0.0f));
  EXPECT_NEAR(cc.velocity().x, 2.0f, 1e-4f);
  EXPECT_NEAR(cc.velocity().y, 0.0f, 1e-4f);
}

TEST_F(ControllerTest, IgnoresANonFiniteMotion) {
  ground();
  CharacterController& cc = controller(Vec3(0.0f, 1.05f, 0.0f));
  cc.move(Vec3(std::nanf(""), 0.0f, 0.0f));
  // Compared exactly: the move is dropped as a whole, since a single NaN in the position would
  // spread to whatever is computed from it.
  EXPECT_EQ(cc.transform().position(), Vec3(0.0f, 1.05f, 0.0f));
  EXPECT_TRUE(engine.log().contains("non-finite"));
}

}  // namespace
}  // namespace fernway::testing
