/*
 * Checks the sway of a tree by following a point 5 m up its trunk while the engine runs. The
 * fixture plants one tree at (3, 0, 4), and each test adds a wind if it needs one, so an upright
 * tree has its top at (3, 5, 4) and any lean shows as a distance from there. The lean formula is
 * also called directly, without an engine, to compare winds at the same place and time.
 */
#include "environment/tree_sway.hpp"

#include "environment/environment_fixture.hpp"
#include "platform/core/world_motion.hpp"
#include "platform/vegetation/wind.hpp"

namespace fernway::testing {
namespace {

class TreeSwayTest : public EnvironmentTest {
 protected:
  // Built while the fixture is constructed, after the base class has made the scene, so the tree
  // exists before any wind a test adds.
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

// Over a few slow swings the top leans downwind on the whole, and it swings rather than holding
// one lean; across the wind it does not lean, and the root stays where it is.
TEST_F(TreeSwayTest, ItLeansDownwindAndSwings) {
  Wind& wind = scene().createObject("Wind").addComponent<Wind>();
  wind.direction = Vec3(1.0f, 0.0f, 0.0f);
  // The extremes start beyond any lean the tree can reach, so the first frame replaces both.
  float sum = 0.0f, least = 1e9f, most = -1e9f;
  constexpr int kFrames = 64 * 21;
  for (int i = 0; i < kFrames; ++i) {
    runFrames(1);
    const float along = top().x - 3.0f;
    sum += along, least = std::min(least, along), most = std::max(most, along);
    ASSERT_NEAR(top().z, 4.0f, 1e-3f);
  }
  EXPECT_GT(sum / kFrames, 0.01f);
  EXPECT_GT(most - least, 0.05f);
  EXPECT_EQ(tree.transform().position(), Vec3(3.0f, 0.0f, 4.0f));
}

TEST_F(TreeSwayTest, ReducedMotionLeansItLess) {
  Wind& wind = scene().createObject("Wind").addComponent<Wind>();
  wind.direction = Vec3(1.0f, 0.0f, 0.0f);
  WorldMotion& motion = engine.install<WorldMotion>();
  // Each call goes on from where the previous one stopped, so the full sway has to be measured
  // before the scale is lowered.
  const auto mostLean = [&] {
    float most = 0.0f;
    for (int i = 0; i < 64 * 10; ++i) {
      runFrames(1);
      most = std::max(most, std::abs(top().x - 3.0f));
    }
    return most;
  };
  const float full = mostLean();
  motion.setScale(WorldMotion::kReduced);
  const float calm = mostLean();
  EXPECT_GT(full, 0.02f);
  EXPECT_LT(calm, full * 0.6f);
}

TEST(TreeSwayLean, GrowsWithTheWindsStrength) {
  for (double t : {0.0, 1.3, 4.7, 20.0}) {
    // Place, time and the last two arguments match in both calls, so tripling the wind must triple
    // the angle: a gentle lean of 0.01 radians becomes 0.03.
    const Quat gentle = TreeSway::leanAt({1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 1.0f}, t, 1.5f, 0.9f);
    const Quat strong = TreeSway::leanAt({3.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 1.0f}, t, 1.5f, 0.9f);
    EXPECT_NEAR(glm::angle(strong), 3.0f * glm::angle(gentle), 1e-4f) << t;
  }
  // Exact equality also rules out the NaN that normalising a zero wind would give.
  EXPECT_EQ(TreeSway::leanAt(Vec3(0.0f), Vec3(0.0f), 3.0, 1.5f, 0.9f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(TreeSwayTest, ADisabledWindStopsTheSway) {
  Wind& wind = scene().createObject("Wind").addComponent<Wind>();
  // The wind blows for a few frames first, so the test covers a tree already swaying and not one
  // that never moved.
  runFrames(10);
  wind.setEnabled(false);
  runFrames(2);
  EXPECT_NEAR(glm::length(top() - Vec3(3.0f, 5.0f, 4.0f)), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace fernway::testing
