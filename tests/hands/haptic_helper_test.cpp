/*
 * Checks what the simulated headset plays on each controller when a grab, a direct HapticHelper
 * call or a PlayHapticEvent pad asks for a vibration. A test sets up the scene, acts, steps frames
 * and then reads the samples the device has collected for one hand. That record grows until it is
 * cleared, so an expectation covers everything up to that moment. One frame plays up to five
 * samples, which sets the scale for the frame counts.
 */
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hands_fixture.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// One cycle takes 100 samples, so a 200-sample window holds two of them and touches the full
// amplitude. Amplitude 1 is then expected as 255 and 0.5 as about 127. Four windows, 4 / 320 s,
// come to 800 samples.
std::shared_ptr<AudioClip> steadyClip(float amplitude, double seconds) {
  // 640 Hz at 64 kHz: each 1/320 s haptic window holds whole cycles.
  std::vector<float> data;
  for (int i = 0; i < static_cast<int>(seconds * 64000); ++i) {
    data.push_back(amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 640.0 * i / 64000.0)));
  }
  return std::make_shared<AudioClip>("tone", std::move(data), 1, 64000);
}

class HapticsTest : public HandsFixture {
 protected:
  std::vector<std::uint8_t> playedAfter(bool leftHand, int frames) {
    runFrames(frames);
    return device.played(leftHand);
  }
};

TEST_F(HapticsTest, TheHoldingHandGetsTheGrabPulseAndTheOtherNothing) {
  addHaptics();
  addBall("Stone", right.transform().position());
  // The entry step has to pass before the press, as the volume reports the ball only from its next
  // step.
  settle();
  press(right);
  // Twenty frames could carry 100 samples, so the exact list also shows that the pulse ends by
  // itself after 50.
  EXPECT_THAT(playedAfter(false, 20),
              ElementsAre(150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150,
                          150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150,
                          150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150));
  EXPECT_THAT(device.played(true), IsEmpty());
}

TEST_F(HapticsTest, AHandThatPicksUpNothingVibratesNothing) {
  addHaptics();
  press(left);
  press(right);
  runFrames(5);
  EXPECT_THAT(device.playedHaptics(), IsEmpty());
}

TEST_F(HapticsTest, WithoutAHapticHelperTheGrabStillWorksSilently) {
  addBall("Stone", right.transform().position());
  settle();
  press(right);
  runFrames(20);
  EXPECT_TRUE(right.inGrab);
  EXPECT_THAT(device.playedHaptics(), IsEmpty());
}

struct ToneCase {
  std::string name;
  int intensity;
  std::uint8_t sample;
};

// Adds the parameter interface beside HapticsTest; TestWithParam would bring in a second
// ::testing::Test base.
class ProceduralToneTest : public HapticsTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(ProceduralToneTest, ClampsTheIntensityToOneByte) {
  HapticHelper& haptics = addHaptics();
  runFrames(1);
  haptics.ProceduralTone(true, GetParam().intensity, 10);
  const auto played = playedAfter(true, 4);
  // Four frames have room for 20 samples, so 10 shows that a clamped tone still keeps its length.
  EXPECT_THAT(played, SizeIs(10));
  EXPECT_THAT(played, Each(GetParam().sample));
}

INSTANTIATE_TEST_SUITE_P(Intensities, ProceduralToneTest,
                         ::testing::Values(ToneCase{"over", 300, 255}, ToneCase{"under", -5, 0},
                                           ToneCase{"inside", 42, 42}),
                         byName);

TEST_F(HapticsTest, ANewToneCutsThePlayingOneOff) {
  HapticHelper& haptics = addHaptics();
  runFrames(1);
  haptics.ProceduralTone(false, 100, 50);
  runFrames(1);  // 5 samples of it
  // Of the first tone's 50 samples 45 are still waiting here, and they are dropped rather than
  // played after the new tone.
  haptics.ProceduralTone(false, 200, 3);
  EXPECT_THAT(playedAfter(false, 5), ElementsAre(100, 100, 100, 100, 100, 200, 200, 200));
}

// A trigger volume with a PlayHapticEvent, touched by one hand's volume.
class PlayHapticEventTest : public HapticsTest {
 protected:
  HapticHelper& haptics = addHaptics();
  PlayHapticEvent& pad = makePad();

  PlayHapticEventTest() {
    haptics.GoodAudio = steadyClip(1.0f, 4.0 / kHapticsSampleRate);  // 4 samples of 255
    // The hands need a body for a trigger-to-trigger contact.
    for (VRSimpleGrabSystem* hand : {&left, &right}) hand->object().addComponent<Rigidbody>().isKinematic = true;
  }
  PlayHapticEvent& makePad() {
    SceneObject& o = scene().createObject("Pad");
    o.transform().setPosition(Vec3(0.0f, 5.0f, 0.0f));
    auto& box = o.addComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = Vec3(0.3f);
    box.refresh();
    return o.addComponent<PlayHapticEvent>();
  }
  // Makes a fresh entry: the first frame steps the world with the hand still where the test left
  // it, so an earlier contact can end, and the next ten cover the entry and what it plays.
  void touch(VRSimpleGrabSystem& hand) {
    runFrames(1);
    hand.transform().setPosition(pad.transform().position());
    runFrames(10);
  }
};

TEST_F(PlayHapticEventTest, TheLeftHandGetsTheGoodClipTwiceTheRightOnce) {
  pad.playGood = true;
  touch(left);
  EXPECT_THAT(device.played(true), ElementsAre(255, 255, 255, 255, 255, 255, 255, 255));
  left.transform().setPosition(Vec3(-5.0f, 1.0f, 0.0f));
  touch(right);
  EXPECT_THAT(device.played(false), ElementsAre(255, 255, 255, 255));
}

TEST_F(PlayHapticEventTest, AlwaysPreemptMakesEachRequestReplaceThePrevious) {
  haptics.AlwaysPreempt = true;
  pad.playGood = true;
  touch(left);
  // Without preemption the left hand's two requests give eight samples; here the second replaces
  // the first before any of it has played.
  EXPECT_THAT(device.played(true), ElementsAre(255, 255, 255, 255));
}

TEST_F(PlayHapticEventTest, TheRightHandsEntryToneIsFixedAndContinuousTonesFollowTheStay) {
  pad.playProcedrual = true;
  pad.pIntensity = 60;
  pad.pLength = 2;
  touch(right);
  EXPECT_THAT(device.played(false), SizeIs(25));  // the right hand's entry tone is fixed
  EXPECT_THAT(device.played(false), Each(255));
  // Leaves only the stay's tones to compare. Two samples fit into one frame's five, so each tone
  // ends before the next step asks again.
  device.clearPlayedHaptics();
  pad.continuous = true;
  runFrames(4);  // a fresh 2-sample tone every step
  EXPECT_THAT(device.played(false), ElementsAre(60, 60, 60, 60, 60, 60, 60, 60));
}

TEST_F(PlayHapticEventTest, AMissingPreparedClipIsLoggedAndPlaysNothing) {
  haptics.GoodAudio = nullptr;
  pad.playBad = true;
  std::vector<std::string> lines;
  engine.log().addSink([&](const LogEntry& e) { lines.push_back(e.message); });
  touch(left);
  EXPECT_THAT(device.played(true), IsEmpty());
  EXPECT_THAT(lines, ElementsAre("BadClip not Setup Failed to Call Haptic"));
}

TEST_F(PlayHapticEventTest, AMissingPreparedClipIsSaidOnceHoweverOftenItIsAskedFor) {
  haptics.GoodAudio = nullptr;  // and no BadAudio
  pad.playGood = true;
  pad.playBad = true;
  std::vector<std::string> lines;
  engine.log().addSink([&](const LogEntry& e) { lines.push_back(e.message); });
  for (int i = 0; i < 3; ++i) {
    touch(left);
    // Leaving makes the next touch a new entry, so both clips are asked for three times.
    left.transform().setPosition(Vec3(-5.0f, 1.0f, 0.0f));
  }
  EXPECT_THAT(device.played(true), IsEmpty());
  EXPECT_THAT(lines,
              ElementsAre("GoodClip not Setup Failed to Call Haptic", "BadClip not Setup Failed to Call Haptic"));
}

TEST_F(HapticsTest, ASecondHelperDestroysItsOwnObjectAndTheFirstStaysTheInstance) {
  HapticHelper& first = addHaptics();
  SceneObject& second = scene().createObject("More haptics");
  second.addComponent<HapticHelper>();
  Ref<SceneObject> secondRef(second);
  runFrames(1);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(HapticHelper::instance.get(), &first);
}

TEST_F(HapticsTest, ExtraClipsOutOfRangePlayNothing) {
  HapticHelper& haptics = addHaptics();
  haptics.ExtraAudioClips.push_back(steadyClip(0.5f, 2.0 / kHapticsSampleRate));
  runFrames(1);
  haptics.PlayExtraClips(true, 3, true);
  haptics.PlayExtraClips(true, -1, true);
  EXPECT_THAT(playedAfter(true, 2), IsEmpty());
  haptics.PlayExtraClips(true, 0, true);
  const auto played = playedAfter(true, 2);
  // The record is cumulative, so exactly two samples also shows that neither bad index left
  // anything to play later.
  EXPECT_THAT(played, SizeIs(2));
  EXPECT_THAT(played, Each(::testing::AllOf(::testing::Ge(126), ::testing::Le(129))));  // half strength
}

}  // namespace
}  // namespace fernway::testing
