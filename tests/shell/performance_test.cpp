/*
 * Checks that two components change the headset's settings by themselves once they are in the
 * scene. Each test sets the headset first, adds the component and reads the settings back.
 */
#include "shell/performance.hpp"
#include "shell_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

struct RateCase {
  std::string name;
  int before;
  int after;
};

class FrameRateLimiterTest : public ShellFixture, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FrameRateLimiterTest, CapsTheTargetRateAt60BeforeTheFirstFrame) {
  headset.setTargetFrameRate(GetParam().before);
  scene().createObject("Limiter").addComponent<FrameRateLimiter>();
  runFrames(1);
  EXPECT_EQ(headset.targetFrameRate(), GetParam().after);
}

// A rate of -1 or 0 is below 60 as a number but sets no cap, so both become 60. Only a positive
// rate under the cap, such as 30, is kept.
INSTANTIATE_TEST_SUITE_P(Rates, FrameRateLimiterTest,
                         ::testing::Values(RateCase{"PlatformDefault", -1, 60}, RateCase{"Zero", 0, 60},
                                           RateCase{"Faster", 72, 60}, RateCase{"Slower", 30, 30},
                                           RateCase{"Sixty", 60, 60}),
                         byName);

TEST_F(ShellFixture, PerformanceSettingsWithDefaultsSetScaleOneAndLowFoveation) {
  headset.setMaxRenderScale(0.6f);
  headset.setFoveationLevel(FoveationLevel::High);
  scene().createObject("Performance").addComponent<PreformanceSettings>();
  // No frame has run yet, so the component must apply its values as it is added.
  EXPECT_EQ(headset.maxRenderScale(), 1.0f);
  EXPECT_EQ(headset.foveationLevel(), FoveationLevel::Low);
  EXPECT_EQ(headset.antiAliasing(), AntiAliasing::MSAA4x) << "what headsets draw with unless a scene says otherwise";
}

}  // namespace
}  // namespace fernway::testing
