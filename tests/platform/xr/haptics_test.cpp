/*
 * Covers the path of a vibration from audio to device: audio is reduced to a clip of byte samples,
 * a channel hands those samples out as time advances, and the headset passes each frame's share to
 * the simulated device. The channel tests drive advance by hand, while the headset test lets
 * engine frames do it. A channel's frameSamples describe only the latest advance.
 */
#include <cmath>
#include <numbers>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/audio/audio_clip.hpp"
#include "platform/xr/headset.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

HapticsClip clipOf(std::initializer_list<std::uint8_t> samples) { return HapticsClip{samples}; }
HapticsClip flat(std::uint8_t value, int count) {
  HapticsClip c;
  c.append(value, count);
  return c;
}

TEST(HapticsChannelTest, PlaysAtTheSampleRateCarryingFractionsAcrossFrames) {
  HapticsChannel channel;
  channel.preempt(flat(9, 20));
  channel.advance(1.0 / 64.0);  // 5 samples at 320 Hz
  EXPECT_EQ(channel.frameSamples().size(), 5u);
  channel.advance(1.0 / 90.0);  // 3.56: 3 now, the fraction carried
  EXPECT_EQ(channel.frameSamples().size(), 3u);
  channel.advance(1.0 / 90.0);  // 4.11 owed: 4
  EXPECT_EQ(channel.frameSamples().size(), 4u);
  // Byte samples scale to the range 0 to 1 by dividing by 255.
  EXPECT_FLOAT_EQ(channel.intensity(), 9.0f / 255.0f);
  channel.advance(1.0);
  EXPECT_EQ(channel.frameSamples().size(), 8u);  // what was left
  // The channel stops playing as soon as the last sample is handed out, although that frame's
  // samples can still be read. The next advance clears them.
  EXPECT_FALSE(channel.playing());
  channel.advance(1.0 / 64.0);
  EXPECT_THAT(channel.frameSamples(), IsEmpty());
  EXPECT_EQ(channel.intensity(), 0.0f);
}

TEST(HapticsChannelTest, PreemptDropsWhatPlaysAndWhatIsQueuedWhileQueueFollows) {
  HapticsChannel channel;
  channel.preempt(clipOf({1, 2, 3, 4}));
  channel.queue(clipOf({5, 6}));
  channel.advance(2.0 / kHapticsSampleRate);
  EXPECT_THAT(channel.frameSamples(), ElementsAre(1, 2));
  channel.queue(clipOf({7}));
  channel.advance(10.0 / kHapticsSampleRate);
  // Ten samples are due but five remain: two of the first clip, then both queued clips in the
  // order they were added.
  EXPECT_THAT(channel.frameSamples(), ElementsAre(3, 4, 5, 6, 7));

  channel.preempt(clipOf({1, 1, 1}));
  channel.queue(clipOf({2}));
  channel.preempt(clipOf({8}));
  channel.advance(10.0 / kHapticsSampleRate);
  EXPECT_THAT(channel.frameSamples(), ElementsAre(8));
}

// Builds a 640 Hz tone with the same value in each channel, interleaved frame by frame.
AudioClip sine(float amplitude, int sampleRate, int channels, double seconds) {
  const auto frames = static_cast<std::size_t>(seconds * sampleRate);
  std::vector<float> data;
  for (std::size_t f = 0; f < frames; ++f) {
    // The product is already a double when it is divided by sampleRate, so no integer division
    // truncates the phase.
    const auto v = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 640.0 * f / sampleRate));
    for (int c = 0; c < channels; ++c) data.push_back(v);
  }
  return AudioClip("sine", std::move(data), channels, sampleRate);
}

TEST(HapticsClipFromAudioTest, RectifiedMeanPerWindowAtTheHapticRate) {
  // 640 Hz: whole cycles in each 1/320 s window, whose rectified mean times pi/2 is the amplitude.
  const HapticsClip full = hapticsClipFromAudio(sine(1.0f, 64000, 2, 1.0));
  EXPECT_EQ(full.samples.size(), 320u);
  for (const std::uint8_t s : full.samples) EXPECT_NEAR(s, 255, 2);
  // At 48000 Hz a window is 150 frames, exactly two cycles of 75. Half amplitude gives 127.5 of
  // 255, and the tolerance absorbs rounding and the discrete mean.
  const HapticsClip half = hapticsClipFromAudio(sine(0.5f, 48000, 1, 0.25));
  EXPECT_EQ(half.samples.size(), 80u);
  for (const std::uint8_t s : half.samples) EXPECT_NEAR(s, 128, 2);
  EXPECT_THAT(hapticsClipFromAudio(sine(0.0f, 44100, 1, 0.1)).samples, Each(0));
  EXPECT_THAT(hapticsClipFromAudio(AudioClip("empty", {}, 1, 44100)).samples, IsEmpty());
}

TEST(HapticsClipFromAudioTest, NonFiniteSamplesCountAsSilence) {
  // NaN has to be dropped before the conversion to a byte, as converting it to an integer is
  // undefined. 441 frames last 10 ms, a little over three haptic windows.
  std::vector<float> data(441, std::nanf(""));
  EXPECT_THAT(hapticsClipFromAudio(AudioClip("nan", std::move(data), 1, 44100)).samples, Each(0));
}

class HeadsetHapticsTest : public testing::EngineFixture {
 protected:
  Headset& headset = engine.install<Headset>();
  SimulatedHeadset& device = headset.simulated();
};

TEST_F(HeadsetHapticsTest, TheSimulatedDeviceRecordsEachHandsSamplesByFrame) {
  runFrames(1);
  headset.haptics(false).preempt(flat(150, 8));
  runFrames(3);  // 5 samples a frame
  // Three frames have run since the preempt, so the first of them is three back from the current
  // count. The eight samples split into 5, 3 and none.
  const std::uint64_t first = engine.time().frameCount - 3;
  EXPECT_THAT(device.played(false, first), ElementsAre(150, 150, 150, 150, 150));
  EXPECT_THAT(device.played(false, first + 1), ElementsAre(150, 150, 150));
  EXPECT_THAT(device.played(false, first + 2), IsEmpty());
  EXPECT_THAT(device.played(true), IsEmpty());
  EXPECT_EQ(device.played(false).size(), 8u);
}

}  // namespace
}  // namespace fernway
