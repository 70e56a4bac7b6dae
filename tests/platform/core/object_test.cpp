/*
 * Checks transforms and layers: the order of Euler rotations, world poses kept through parenting,
 * refused cycles, aiming, change tracking and layer masks. Changes travel down the tree, so moving
 * a parent sets the child's changed flag and calls the child's watchers. Vectors are compared
 * within a tolerance, since they pass through quaternions.
 */
#include <gmock/gmock.h>

#include "platform/core/scene_object.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public EngineFixture {};

TEST_F(TransformTest, EulerAnglesApplyZThenXThenYAndReadBackInRange) {
  struct Case {
    Vec3 in;
    Vec3 out;
  };
  // Angles read back from 0 up to 360: -20 becomes 340, 370 becomes 10 and -5 becomes 355.
  for (const Case& c : {Case{{0, 90, 0}, {0, 90, 0}}, Case{{0, -90, 0}, {0, 270, 0}}, Case{{30, 45, 10}, {30, 45, 10}},
                        Case{{-20, 370, -5}, {340, 10, 355}}}) {
    expectNear(toEuler(fromEuler(c.in)), c.out, 1e-3f);
  }
  // Z first, then X, then Y: yaw of 90 after pitch 90 turns forward onto -Y... and so on.
  expectNear(fromEuler({0, 90, 0}) * kForward, kRight);
  expectNear(fromEuler({90, 0, 0}) * kForward, -kUp);
  // Pitch has already turned forward onto the vertical axis, so the yaw that follows leaves it
  // there. With yaw first the result would be different.
  expectNear(fromEuler({90, 90, 0}) * kForward, -kUp);
  // The first term adds nothing. Roll turns right onto up, and yaw about the vertical axis does
  // not move it.
  expectNear(fromEuler({0, 90, 90}) * kRight, kUp * 0.0f + fromEuler({0, 90, 0}) * kUp);
}

TEST_F(TransformTest, ReParentingKeepsTheWorldPose) {
  SceneObject& parent = scene().createObject("parent");
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setEulerAngles({0, 90, 0});
  parent.transform().setLocalScale(Vec3(2.0f));
  SceneObject& child = scene().createObject("child");
  child.transform().setPosition({10, 0, 5});
  child.transform().setEulerAngles({0, 45, 0});
  ASSERT_TRUE(child.transform().setParent(&parent.transform()));
  expectNear(child.transform().position(), {10, 0, 5});
  expectNear(child.transform().eulerAngles(), {0, 45, 0}, 1e-3f);
  // The child lies 5 along Z from the parent. Undoing the parent's yaw of 90 turns that into -5
  // along X, and its scale of 2 halves it to -2.5.
  expectNear(child.transform().localPosition(), {-2.5f, 0, 0});
  // World size is kept as well, so the child's local scale must make up for the parent's 2.
  expectNear(child.transform().lossyScale(), Vec3(1.0f));
  parent.transform().translate({0, 1, 0});
  expectNear(child.transform().position(), {10, 1, 5});
}

TEST_F(TransformTest, ParentingThatWouldMakeACycleIsRefused) {
  SceneObject& a = scene().createObject("a");
  SceneObject& b = scene().createObject("b", &a.transform());
  // Here b is already below a. The refusal is a false result, and a keeps its place as a root.
  EXPECT_FALSE(a.transform().setParent(&b.transform()));
  EXPECT_EQ(a.transform().parent(), nullptr);
}

TEST_F(TransformTest, LookAtAndAxes) {
  SceneObject& o = scene().createObject("o");
  o.transform().setPosition({1, 0, 1});
  o.transform().lookAt({1, 0, 5});
  expectNear(o.transform().forward(), kForward);
  o.transform().lookAt({5, 0, 1});
  expectNear(o.transform().forward(), kRight);
  expectNear(o.transform().up(), kUp);
  // Facing along X, the right-hand side points along negative Z.
  expectNear(o.transform().right(), -kForward);
  expectNear(lookRotation(kUp) * kForward, kUp);  // straight up still gives a rotation
}

TEST_F(TransformTest, ChangedFlagIsSetByChangesOfTheObjectOrItsAncestorsOnly) {
  SceneObject& parent = scene().createObject("parent");
  SceneObject& child = scene().createObject("child", &parent.transform());
  // Clears both flags so that whatever the setup did to them does not count.
  parent.transform().setHasChanged(false);
  child.transform().setHasChanged(false);
  runFrames(2);
  EXPECT_FALSE(child.transform().hasChanged());  // nothing clears or sets it on its own
  parent.transform().setLocalPosition({0, 1, 0});
  // The child itself was not touched; its world pose changed through the parent.
  EXPECT_TRUE(child.transform().hasChanged());
}

TEST_F(TransformTest, WatchersAreToldOfChangesOfTheirTransformOrAnAncestorUntilRemoved) {
  struct Counter : TransformWatcher {
    int changes = 0;
    void transformChanged() override { ++changes; }
  };
  SceneObject& parent = scene().createObject("parent");
  SceneObject& child = scene().createObject("child", &parent.transform());
  SceneObject& other = scene().createObject("other");
  Counter first, second;
  child.transform().addWatcher(first);
  child.transform().addWatcher(second);
  child.transform().setLocalPosition({1, 0, 0});
  parent.transform().setEulerAngles({0, 90, 0});
  other.transform().setPosition({5, 5, 5});
  // One change of its own and one of the parent; the move of the unrelated object is not counted.
  EXPECT_EQ(first.changes, 2);
  EXPECT_EQ(second.changes, 2);
  child.transform().removeWatcher(first);
  child.transform().setLocalScale(Vec3(2.0f));
  EXPECT_EQ(first.changes, 2);
  EXPECT_EQ(second.changes, 3);
  // The counters are local and die before the fixture's scene does, so the last one is detached
  // here.
  child.transform().removeWatcher(second);
}

TEST(LayersTest, NamesAndMasks) {
  Layers layers;
  EXPECT_EQ(layers.nameToLayer("Default"), 0);
  layers.setName(8, "Ground");
  EXPECT_EQ(layers.nameToLayer("Ground"), 8);
  // An unknown name gives -1, which cannot be mistaken for Default's 0.
  EXPECT_EQ(layers.nameToLayer("Nothing"), -1);
  const LayerMask mask = LayerMask::of(8) | LayerMask::of(0);
  EXPECT_TRUE(mask.contains(8));
  EXPECT_FALSE(mask.contains(1));
  EXPECT_FALSE(LayerMask::none().contains(0));
  // Layers run from 0 to 31, so 32 is outside even the full mask.
  EXPECT_FALSE(LayerMask::all().contains(32));
}

}  // namespace
}  // namespace fernway::testing
