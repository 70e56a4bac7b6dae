/*
 * Simulates touchpad clicks on two connected pads and checks which launcher is chosen, which icon
 * shows and which seeds leave. The fixture gives the selector and the icon component parallel
 * lists, with the first entry of each active at the start. A click whose summed thumb height is
 * low enough moves the choice on, and one that is high enough fires the active launcher. Results
 * are read from the indices, the active flags and the number of seed copies.
 */
#include <gtest/gtest.h>

#include "seeds/seed_choice.hpp"
#include "seeds/seeds_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

// Two launchers under a selector, as the meadow's seed kit has them, on the right-hand pad.
class SeedChoiceTest : public SeedsFixture {
 protected:
  SeedChoiceTest() {
    device.setConnected(Controller::RightPad | Controller::LeftPad);
    SceneObject& kit = scene().createObject("Kit");
    muzzle = &scene().createObject("Muzzle");
    selector = &kit.addComponent<KOVAGO_SelectSeed>();
    icons = &kit.addComponent<KOVAGO_SelectSeedIcon>();
    // Each pass appends to all three lists, so one index means the same letter in each of them: 0
    // is A and 1 is B.
    for (const char* name : {"A", "B"}) {
      SceneObject& launcher = scene().createObject(name);
      KOVA_GO_FireSeed& fire = launcher.addComponent<KOVA_GO_FireSeed>();
      fire.prefabBall = seedTemplate(std::string("Seed") + name);
      fire.spawn = *muzzle;
      launchers.push_back(&fire);
      selector->objList.emplace_back(launcher);
      SceneObject& icon = scene().createObject(std::string("Icon") + name);
      icon.addComponent<KOVA_DisableIcon>();
      icons->objList.emplace_back(icon);
    }
    // B and its icon go inactive to agree with the starting index of 0.
    scene().find("B")->setActive(false);
    scene().find("IconB")->setActive(false);
    runFrames(1);
  }

  // A click on `pad` with the thumbs at those heights.
  void click(float right, float left, Controller pad = Controller::RightPad) {
    // Both heights are set before the button goes down, so the frame that sees the press also sees
    // them. The frame after the release matters too: without it the next call would look like one
    // long hold.
    device.setAxis(Controller::RightPad, Axis2D::PrimaryTouchpad, Vec2(0.0f, right));
    device.setAxis(Controller::LeftPad, Axis2D::PrimaryTouchpad, Vec2(0.0f, left));
    device.setButton(pad, Button::PrimaryTouchpad, true);
    runFrames(1);
    device.setButton(pad, Button::PrimaryTouchpad, false);
    runFrames(1);
  }

  SceneObject* muzzle = nullptr;
  KOVAGO_SelectSeed* selector = nullptr;
  KOVAGO_SelectSeedIcon* icons = nullptr;
  std::vector<KOVA_GO_FireSeed*> launchers;
};

struct PadCase {
  const char* name;
  float right, left;
  bool chooses, fires;
};

class TouchpadThresholdTest : public SeedChoiceTest, public ::testing::WithParamInterface<PadCase> {};

TEST_P(TouchpadThresholdTest, TheSummedHeightDecides) {
  const PadCase& c = GetParam();
  // The left pad clicks even when only the right thumb is off centre, so the result rests on the
  // sum of the heights and not on the clicking pad's own.
  click(c.right, c.left, Controller::LeftPad);
  EXPECT_EQ(selector->index(), c.chooses ? 1 : 0);
  EXPECT_EQ(icons->index(), selector->index());
  EXPECT_EQ(clones("SeedA"), c.fires ? 1 : 0);
}

// Both thresholds are inclusive. 0.15 + 0.1 = 0.25 fires although neither thumb reaches 0.2 alone,
// and -0.1 - 0.1 = -0.2 just chooses, while -0.19 does nothing.
INSTANTIATE_TEST_SUITE_P(Cases, TouchpadThresholdTest,
                         ::testing::Values(PadCase{"DownAtTheThreshold", -0.2f, 0.0f, true, false},
                                           PadCase{"UpAtTheThreshold", 0.2f, 0.0f, false, true},
                                           PadCase{"NearTheMiddle", 0.1f, 0.0f, false, false},
                                           PadCase{"JustShortOfDown", -0.19f, 0.0f, false, false},
                                           PadCase{"TwoThumbsAddUp", 0.15f, 0.1f, false, true},
                                           PadCase{"TwoThumbsAddDown", -0.1f, -0.1f, true, false}),
                         byName);

TEST_F(SeedChoiceTest, ChoosingWrapsAroundAndOnlyTheActiveLauncherFires) {
  click(-1.0f, 0.0f);
  EXPECT_FALSE(scene().find("A")->activeSelf());
  EXPECT_TRUE(scene().find("B")->activeSelf());
  click(1.0f, 0.0f);
  EXPECT_EQ(clones("SeedA"), 0);
  EXPECT_EQ(clones("SeedB"), 1);
  // With two launchers, choosing again from index 1 wraps to 0.
  click(-1.0f, 0.0f);
  EXPECT_EQ(selector->index(), 0);
  EXPECT_TRUE(scene().find("A")->activeSelf());
}

TEST_F(SeedChoiceTest, TheChosenIconShowsForOneSecond) {
  click(-1.0f, 0.0f);
  SceneObject& icon = *scene().find("IconB");
  EXPECT_TRUE(icon.activeSelf());
  runFor(0.9);
  EXPECT_TRUE(icon.activeSelf());
  runFor(0.2);
  EXPECT_FALSE(icon.activeSelf());
}

TEST_F(SeedChoiceTest, HoldingTheClickFiresOneSeedAndEachSeedNeedsANewClick) {
  device.setAxis(Controller::RightPad, Axis2D::PrimaryTouchpad, Vec2(0.0f, 0.9f));
  device.setButton(Controller::RightPad, Button::PrimaryTouchpad, true);
  // The button stays down for all 20 frames, so a launcher that fired on the held state would
  // leave more than one seed.
  runFrames(20);
  EXPECT_EQ(clones("SeedA"), 1);
  device.setButton(Controller::RightPad, Button::PrimaryTouchpad, false);
  runFrames(1);
  click(0.9f, 0.0f);
  EXPECT_EQ(clones("SeedA"), 2);
}

TEST_F(SeedChoiceTest, ASeedLeavesAlongTheLaunchPointAtAThousandTimesTheStepOverItsMass) {
  // A yaw of 90 degrees turns the forward axis onto +x, which is why only v.x is expected to
  // differ from zero.
  muzzle->transform().setPositionAndRotation(Vec3(1.0f, 2.0f, 3.0f), fromEuler(Vec3(0.0f, 90.0f, 0.0f)));
  launchers[0]->btnFireSeed();
  SceneObject& seed = *clonesOf("SeedA").at(0);
  EXPECT_NEAR(glm::distance(seed.transform().position(), Vec3(1.0f, 2.0f, 3.0f)), 0.0f, 1e-5f);
  runFor(0.1);
  const Vec3 v = seed.getComponent<Rigidbody>()->velocity();
  // The divisor is the default mass of seedTemplate. With a fixed step of 0.02 s, for example, the
  // speed would be 1000 * 0.02 / 2 = 10.
  const float expected = 1000.0f * engine.time().fixedDeltaTime / 2.0f;
  EXPECT_NEAR(v.x, expected, 1e-3f);
  EXPECT_NEAR(v.y, 0.0f, 1e-3f);
  EXPECT_NEAR(v.z, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace fernway::testing
