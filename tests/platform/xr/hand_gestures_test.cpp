#include "platform/xr/hand_gestures.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fernway {
namespace {

// A right hand with its palm at the origin, fingers forward (+z): thumb and index tips `apart`
// metres from each other, the three lower fingertips `curl` metres from the palm, the palm facing
// down or (turned over about the fingers' axis) up.
TrackedHand hand(float apart, float curl, bool palmUp = false) {
  TrackedHand h;
  h.tracked = true;
  const Quat turn = palmUp ? glm::angleAxis(glm::pi<float>(), Vec3(0.0f, 0.0f, 1.0f)) : Quat(1.0f, 0.0f, 0.0f, 0.0f);
  for (std::size_t j = 0; j < kHandJoints; ++j) {
    h.positions[j] = turn * Vec3(0.0f, 0.0f, 0.05f);
    h.rotations[j] = turn;
  }
  h.positions[static_cast<std::size_t>(HandJoint::Palm)] = Vec3(0.0f);
  h.positions[static_cast<std::size_t>(HandJoint::ThumbTip)] = turn * Vec3(-0.5f * apart, -0.03f, 0.08f);
  h.positions[static_cast<std::size_t>(HandJoint::IndexTip)] = turn * Vec3(0.5f * apart, -0.03f, 0.08f);
  for (HandJoint tip : {HandJoint::MiddleTip, HandJoint::RingTip, HandJoint::LittleTip}) {
    h.positions[static_cast<std::size_t>(tip)] = turn * Vec3(0.0f, -0.01f, curl);
  }
  return h;
}

constexpr float kOpen = 0.12f;   // lower fingertips of an open hand from the palm
constexpr float kFist = 0.03f;   // ... of a closed one
constexpr float kApart = 0.10f;  // thumb and index of an open hand
constexpr float kTouching = 0.012f;

struct Frame {
  float apart;
  float curl;
  bool palmUp;
};

struct GestureCase {
  std::string name;
  std::vector<Frame> frames;  // the last one is checked
  float trigger, grip;
  bool one;
};

class HandGesturesTest : public ::testing::TestWithParam<GestureCase> {};

TEST_P(HandGesturesTest, TheHandReadsAsAController) {
  const GestureCase& c = GetParam();
  HandGestures gestures;
  ControllerState out;
  for (const Frame& f : c.frames) ASSERT_TRUE(gestures.read(hand(f.apart, f.curl, f.palmUp), out));
  EXPECT_EQ(out.axis1D[static_cast<std::size_t>(Axis1D::PrimaryIndexTrigger)], c.trigger);
  EXPECT_EQ(out.axis1D[static_cast<std::size_t>(Axis1D::PrimaryHandTrigger)], c.grip);
  EXPECT_EQ((out.buttons & static_cast<std::uint32_t>(Button::One)) != 0, c.one);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, HandGesturesTest,
    ::testing::Values(
        GestureCase{"AnOpenHandPressesNothing", {{kApart, kOpen, false}}, 0.0f, 0.0f, false},
        GestureCase{"APinchIsTheIndexTrigger", {{kTouching, kOpen, false}}, 1.0f, 0.0f, false},
        GestureCase{"APinchLoosenedWithinTheMarginHolds",
                    {{kTouching, kOpen, false}, {0.030f, kOpen, false}},
                    1.0f,
                    0.0f,
                    false},
        GestureCase{
            "APinchOpenedPastTheMarginLetsGo", {{kTouching, kOpen, false}, {0.040f, kOpen, false}}, 0.0f, 0.0f, false},
        GestureCase{"TipsNearButNotTouchingDoNotPinch", {{0.030f, kOpen, false}}, 0.0f, 0.0f, false},
        // A fist brings thumb and index together too: it grabs, it does not also select.
        GestureCase{"AClosedHandIsTheHandTriggerOnly", {{kTouching, kFist, false}}, 0.0f, 1.0f, false},
        GestureCase{"APinchThatClosesIntoAFistBecomesAGrab",
                    {{kTouching, kOpen, false}, {kTouching, kFist, false}},
                    0.0f,
                    1.0f,
                    false},
        GestureCase{"APalmUpPinchHoldsOne", {{kTouching, kOpen, true}}, 0.0f, 0.0f, true},
        // Turning the hand while aiming does not end the aim; opening the pinch does (the jump).
        GestureCase{"ThePalmUpPinchStaysOneWhenTheHandTurns",
                    {{kTouching, kOpen, true}, {kTouching, kOpen, false}},
                    0.0f,
                    0.0f,
                    true},
        GestureCase{"ReleasingThePalmUpPinchReleasesOne",
                    {{kTouching, kOpen, true}, {kApart, kOpen, true}},
                    0.0f,
                    0.0f,
                    false}),
    [](const ::testing::TestParamInfo<GestureCase>& param) { return param.param.name; });

TEST(HandGestures, TheControllerStandsAtThePinchPointTurnedAsThePalm) {
  HandGestures gestures;
  ControllerState out;
  ASSERT_TRUE(gestures.read(hand(0.04f, kOpen, true), out));
  EXPECT_NEAR(glm::distance(out.position, glm::angleAxis(glm::pi<float>(), Vec3(0, 0, 1)) * Vec3(0.0f, -0.03f, 0.08f)),
              0.0f, 1e-5f);
  EXPECT_NEAR(std::abs(glm::dot(out.rotation, glm::angleAxis(glm::pi<float>(), Vec3(0, 0, 1)))), 1.0f, 1e-5f);
}

// A hand the runtime lost, or one with a joint it could not place, leaves the controller alone.
TEST(HandGestures, AnUntrackedOrBrokenHandIsNotRead) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TrackedHand lost = hand(kTouching, kOpen);
  lost.tracked = false;
  TrackedHand nanPosition = hand(kTouching, kOpen);
  nanPosition.positions[static_cast<std::size_t>(HandJoint::LittleTip)].y = nan;
  TrackedHand nanRotation = hand(kTouching, kOpen);
  nanRotation.rotations[static_cast<std::size_t>(HandJoint::Wrist)].w = nan;
  TrackedHand zeroRotation = hand(kTouching, kOpen);
  zeroRotation.rotations[static_cast<std::size_t>(HandJoint::Palm)] = Quat(0.0f, 0.0f, 0.0f, 0.0f);
  for (const TrackedHand* h : {&lost, &nanPosition, &nanRotation, &zeroRotation}) {
    HandGestures gestures;
    ControllerState out;
    out.position = Vec3(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(gestures.read(*h, out));
    EXPECT_EQ(out.position, Vec3(1.0f, 2.0f, 3.0f));
  }
}

}  // namespace
}  // namespace fernway
