#include "environment/tree_sway.hpp"

#include "environment/environment_fixture.hpp"
#include "platform/vegetation/wind.hpp"

namespace fernway::testing {
namespace {

class TreeSwayTest : public EnvironmentTest {
 protected:
  SceneObject& tree = makeTree();

  SceneObject& makeTree() {
    SceneObject& o = scene().createObject("Tree");
    o.transform().setPosition(Vec3(3.0f, 0.0f, 4.0f));
    o.addComponent<TreeSway>();
    return o;
  }
  // Where the tree's top, 5 m up, lies.
  Vec3 top() const { return tree.transform().position() + tree.transform().rotation() * Vec3(0.0f, 5.0f, 0.0f); }
};

TEST_F(TreeSwayTest, WithoutAWindItStandsStill) {
  runFrames(30);
  EXPECT_NEAR(glm::length(top() - Vec3(3.0f, 5.0f, 4.0f)), 0.0f, 1e-5f);
}

// The top leans downwind, further in a stronger wind, and swings rather than holding one lean;
// the root stays where it is.
TEST_F(TreeSwayTest, ItLeansDownwindMoreInAStrongerWindAndSwings) {
  Wind& wind = scene().createObject("Wind").addComponent<Wind>();
  wind.direction = Vec3(1.0f, 0.0f, 0.0f);
  const auto leanOver = [&](float strength) {
    wind.strength = strength;
    float sum = 0.0f, least = 1e9f, most = -1e9f;
    for (int i = 0; i < 144; ++i) {
      runFrames(1);
      const float along = top().x - 3.0f;
      sum += along, least = std::min(least, along), most = std::max(most, along);
    }
    EXPECT_GT(most - least, 0.01f) << "it swings";
    return sum / 144.0f;
  };
  const float gentle = leanOver(1.0f), strong = leanOver(3.0f);
  EXPECT_GT(gentle, 0.0f);
  EXPECT_GT(strong, 2.0f * gentle);
  EXPECT_NEAR(std::abs(top().z - 4.0f), 0.0f, 0.01f) << "across the wind it does not lean";
  EXPECT_EQ(tree.transform().position(), Vec3(3.0f, 0.0f, 4.0f));
}

TEST_F(TreeSwayTest, ADisabledWindStopsTheSway) {
  Wind& wind = scene().createObject("Wind").addComponent<Wind>();
  runFrames(10);
  wind.setEnabled(false);
  runFrames(2);
  EXPECT_NEAR(glm::length(top() - Vec3(3.0f, 5.0f, 4.0f)), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace fernway::testing
