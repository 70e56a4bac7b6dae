/*
 * Checks how an animator turns named parameters and weighted layers into the rotation of a joint.
 * The fixture wires up one joint with two layers; tests set parameters or weights, evaluate by
 * running a frame or calling evaluate directly, and read the resulting pitch back.
 */
#include <gtest/gtest.h>

#include "platform/anim/animator.hpp"
#include "platform/core/scene_object.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

// One joint driven by a base motion (curl 0..90 by "Curl", only while "Pose" is 1) and a layer
// that holds it at -30.
class AnimatorTest : public EngineFixture {
 protected:
  // Member order matters: the joint needs the model's transform, and the ids come from the
  // animator.
  SceneObject& model = scene().createObject("Model");
  SceneObject& joint = scene().createObject("Joint", &model.transform());
  Animator& animator = model.addComponent<Animator>();
  int curl = animator.addParameter("Curl", Animator::ParameterType::Float);
  int pose = animator.addParameter("Pose", Animator::ParameterType::Int);
  int base = animator.addLayer("Base");
  int lift = animator.addLayer("Lift");
  int j = animator.addJoint(joint.transform());

  AnimatorTest() {
    // Keys are given highest first, so the result must not depend on the order they're passed in.
    animator.addMotion(base, j, curl, {{1.0f, Vec3(90.0f, 0.0f, 0.0f)}, {0.0f, Vec3(0.0f)}}, pose, 1);
    animator.addMotion(lift, j, curl, {{0.0f, Vec3(-30.0f, 0.0f, 0.0f)}});
  }
  // Euler angles may come back as 330 for -30; the difference from 0 brings them into a signed
  // range.
  float pitch() const { return deltaAngle(0.0f, joint.transform().localEulerAngles().x); }
};

TEST_F(AnimatorTest, NamesGiveIdsAndUnknownNamesGiveMinusOne) {
  EXPECT_EQ(animator.parameterId("Curl"), curl);
  EXPECT_EQ(animator.parameterId("Pose"), pose);
  EXPECT_EQ(animator.layerIndex("Lift"), lift);
  EXPECT_EQ(animator.parameterId("Nope"), -1);
  EXPECT_EQ(animator.layerIndex("Nope"), -1);
  // A second add of a name gives the same id.
  EXPECT_EQ(animator.addParameter("Curl", Animator::ParameterType::Float), curl);
}

TEST_F(AnimatorTest, WrongTypesUnknownIdsAndNonFiniteValuesAreIgnored) {
  animator.setFloat(pose, 3.0f);
  animator.setInteger(curl, 3);
  animator.setFloat(-1, 1.0f);
  animator.setFloat(curl, std::nanf(""));
  EXPECT_EQ(animator.getInteger(pose), 0);
  EXPECT_EQ(animator.getFloat(curl), 0.0f);
  // Weights out of range are clamped: 7 becomes 1.
  animator.setLayerWeight(lift, 7.0f);
  EXPECT_EQ(animator.layerWeight(lift), 1.0f);
  animator.setLayerWeight(base, 0.0f);
  EXPECT_EQ(animator.layerWeight(base), 1.0f);  // the base always counts fully
}

TEST_F(AnimatorTest, TheBaseMotionFollowsItsParameterOnlyInItsPose) {
  // The lift layer's weight is never set here and the base shows through in full, so a new layer
  // starts at weight 0.
  animator.setFloat(curl, 0.5f);
  runFrames(1);
  EXPECT_NEAR(pitch(), 0.0f, 1e-3f);  // pose 0: rest
  animator.setInteger(pose, 1);
  runFrames(1);
  EXPECT_NEAR(pitch(), 45.0f, 1e-2f);
  animator.setFloat(curl, 2.0f);  // past the last key: the last value holds
  runFrames(1);
  EXPECT_NEAR(pitch(), 90.0f, 1e-2f);
}

TEST_F(AnimatorTest, ALayerBlendsOverTheBaseByItsWeight) {
  animator.setInteger(pose, 1);
  animator.setFloat(curl, 1.0f / 3.0f);  // base: 30
  struct Case {
    float weight;
    float pitch;
  };
  // At weight 0.5 the result is halfway between 30 and -30, which is 0. Calling evaluate applies
  // the weight without running a frame.
  for (const Case c : {Case{0.0f, 30.0f}, Case{0.5f, 0.0f}, Case{1.0f, -30.0f}}) {
    animator.setLayerWeight(lift, c.weight);
    animator.evaluate();
    EXPECT_NEAR(pitch(), c.pitch, 0.05f) << "weight " << c.weight;
  }
}

}  // namespace
}  // namespace fernway::testing
