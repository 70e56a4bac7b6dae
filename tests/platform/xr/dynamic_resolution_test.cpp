/*
 * Feeds DynamicResolution runs of identical frames and checks the scale it settles on. Every case
 * sets the limit first, then plays its phases in order on one object, so a later phase starts from
 * the scale and counters the earlier ones left. A final test covers switching it off, lowering the
 * limit and the frame counters.
 */
#include "platform/xr/dynamic_resolution.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/case_name.hpp"

namespace fernway {
namespace {

struct Phase {
  // The cases multiply kSettleFrames or kHeadroomFrames into this count, so they still hold when
  // those constants change.
  int frames;
  bool late;
  // Work time as a share of the frame period: 1.3 counts as late even with `late` false, while 0.9
  // is on time but leaves too little headroom to step up.
  float busy;
};

struct ResolutionCase {
  std::string name;
  float limit;
  std::vector<Phase> phases;
  float expected;
};

class DynamicResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(DynamicResolutionTest, TheScaleFollowsLateFramesAndHeadroom) {
  const ResolutionCase& c = GetParam();
  DynamicResolution resolution;
  resolution.setLimit(c.limit);
  for (const Phase& p : c.phases) {
    for (int i = 0; i < p.frames; ++i) resolution.frame(p.late, p.busy);
  }
  EXPECT_NEAR(resolution.scale(), c.expected, 1e-4f);
}

constexpr float kStep = DynamicResolution::kStep;
constexpr int kSettle = DynamicResolution::kSettleFrames;
constexpr int kHeadroom = DynamicResolution::kHeadroomFrames;

INSTANTIATE_TEST_SUITE_P(
    Resolution, DynamicResolutionTest,
    ::testing::Values(
        ResolutionCase{"SteadyFramesKeepTheLimit", 1.0f, {{500, false, 0.3f}}, 1.0f},
        ResolutionCase{"OneLateFrameIsOneStepDown", 1.0f, {{10, false, 0.3f}, {1, true, 0.5f}}, kStep},
        ResolutionCase{"WorkLongerThanThePeriodIsLateToo", 1.0f, {{10, false, 0.3f}, {1, false, 1.3f}}, kStep},
        // Late frames while a step settles take no further step...
        ResolutionCase{"LateFramesWhileSettlingWait", 1.0f, {{1, true, 1.2f}, {kSettle - 1, true, 1.2f}}, kStep},
        // ...and after it they take the next.
        ResolutionCase{"LateFramesGoOnDown", 1.0f, {{1, true, 1.2f}, {kSettle, true, 1.2f}}, kStep* kStep},
        ResolutionCase{"NeverBelowTheFloor", 1.0f, {{kSettle * 40, true, 2.0f}}, DynamicResolution::kMinScale},
        // Back up once frames have had headroom for a while, in one step at a time.
        ResolutionCase{"HeadroomStepsBackUp", 1.0f, {{1, true, 1.2f}, {kHeadroom, false, 0.3f}}, 1.0f},
        ResolutionCase{"OnTimeButBusyStaysDown", 1.0f, {{1, true, 1.2f}, {kHeadroom * 3, false, 0.9f}}, kStep},
        ResolutionCase{"NeverAboveTheLimit", 0.7f, {{kHeadroom * 5, false, 0.1f}}, 0.7f}),
    testing::byName);

TEST(DynamicResolution, OffDrawsAtTheLimitAndALowerLimitTakesTheScaleDown) {
  DynamicResolution resolution;
  // Late by both signs at once, yet it counts as one late frame and takes one step.
  resolution.frame(true, 1.5f);
  ASSERT_NEAR(resolution.scale(), kStep, 1e-4f);
  resolution.setEnabled(false);
  EXPECT_EQ(resolution.scale(), 1.0f);
  resolution.setEnabled(true);
  resolution.setLimit(0.6f);
  EXPECT_EQ(resolution.scale(), 0.6f);
  // Refusing NaN means the earlier 0.6 stays in force.
  resolution.setLimit(std::nanf(""));
  EXPECT_EQ(resolution.scale(), 0.6f) << "a limit that is not a number is refused";
  EXPECT_EQ(resolution.lateFrames(), 1u);
  EXPECT_EQ(resolution.frames(), 1u);
}

}  // namespace
}  // namespace fernway
