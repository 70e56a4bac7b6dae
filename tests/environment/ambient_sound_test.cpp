/*
 * Drives the random animal callers through an engine that plays to null audio, and reads the
 * results from the audio source rather than from the components. The first two tests let time pass
 * and watch when the source starts over; the crow test triggers its event by hand; the last test
 * copies a template and checks each copy at once.
 */
#include "environment/ambient_sound.hpp"

#include <set>

#include "environment/environment_fixture.hpp"
#include "platform/audio/audio_fixture.hpp"
#include "platform/core/template.hpp"

namespace fernway::testing {
namespace {

using AmbientSoundTest = EnvironmentTest;

// The names differ by index, so calls(3, 5.0) gives "call 0", "call 1" and "call 2", and a set of
// names can tell which clips were picked.
std::vector<AssetRef<AudioClip>> calls(int n, double seconds) {
  std::vector<AssetRef<AudioClip>> clips;
  for (int i = 0; i < n; ++i) clips.push_back(clipOf("call " + std::to_string(i), seconds));
  return clips;
}

TEST_F(AmbientSoundTest, PausesBetweenCallsAreWholeSecondsFromMintUpToButNotMaxt) {
  SceneObject& bird = scene().createObject("Bird");
  AudioSource& source = bird.addComponent<AudioSource>();
  auto& caller = bird.addComponent<KOVA_AnimalSoundRandom>();
  caller.randomSound = &source;
  // At 0.2 s a call is over long before the shortest pause of 5 s, so the source falls silent
  // between two starts.
  caller.audioSources = calls(2, 0.2);
  caller.mint = 5;
  caller.maxt = 10;
  // Count the starts of calls frame by frame; a start shows as the source's position at 0 + one
  // frame, or as a new clip.
  std::vector<double> starts;
  bool wasPlaying = false;
  for (int frame = 0; frame < 64 * 400; ++frame) {
    runFrames(1);
    const bool playing = source.isPlaying();
    // The second condition catches a restart with no silent frame before it; the extra 1% absorbs
    // float rounding of one frame's length.
    if (playing && (!wasPlaying || source.time() <= kDt * 1.01f)) starts.push_back(engine.time().time);
    wasPlaying = playing;
  }
  ASSERT_GT(starts.size(), 40u);
  std::set<long> pauses;
  // Starts are only seen at frame boundaries, so a gap may be a frame off; rounding brings it back
  // to whole seconds.
  for (std::size_t i = 1; i < starts.size(); ++i) pauses.insert(std::lround(starts[i] - starts[i - 1]));
  EXPECT_EQ(pauses, (std::set<long>{5, 6, 7, 8, 9}));
}

TEST_F(AmbientSoundTest, ANewCallCutsOffTheOneStillSounding) {
  SceneObject& frog = scene().createObject("Frog");
  AudioSource& source = frog.addComponent<AudioSource>();
  auto& caller = frog.addComponent<KOVA_AnimalSoundRandom>();
  caller.randomSound = &source;
  caller.audioSources = calls(1, 10.0);  // longer than the pause
  // Equal bounds still give a pause, of exactly 2 s.
  caller.mint = caller.maxt = 2;
  runFor(2.0 + 2 * kDt);
  ASSERT_TRUE(source.isPlaying());
  runFor(2.0);
  EXPECT_TRUE(source.isPlaying());
  // Left to run on, the first call would be about 2 s in by now.
  EXPECT_LT(source.time(), 0.1f) << "started again rather than overlapping";
  EXPECT_EQ(audio.voices().size(), 1u);
}

TEST_F(AmbientSoundTest, CrowCallsOverlapAsOneShots) {
  SceneObject& crow = scene().createObject("Crow");
  AudioSource& source = crow.addComponent<AudioSource>();
  auto& calls3 = crow.addComponent<KOVA_Event_Crow>();
  calls3.animalSounds = calls(3, 1.0);
  calls3.soundSource = &source;
  calls3.animalSoundEvent();
  runFrames(2);
  calls3.animalSoundEvent();
  EXPECT_EQ(source.oneShotsPlaying(), 2u);
}

TEST_F(AmbientSoundTest, RandomAudioPlaysOneOfItsClipsAtCreation) {
  Template ambience(engine, "Ambience");
  ambience.root().addComponent<AudioSource>();
  ambience.root().addComponent<KOVA_RandomAudio>().RandomAudio = calls(3, 5.0);
  std::set<std::string> chosen;
  for (int i = 0; i < 20; ++i) {
    SceneObject& copy = engine.instantiate(ambience.root());
    const auto* random = copy.getComponent<KOVA_RandomAudio>();
    const auto* source = copy.getComponent<AudioSource>();
    ASSERT_TRUE(random && source && random->chosenClip());
    EXPECT_EQ(source->clip.get(), random->chosenClip().get());
    EXPECT_TRUE(source->isPlaying());
    chosen.insert(random->chosenClip()->name());
  }
  // With three equally likely clips, 20 copies miss one of them about once in a thousand runs.
  EXPECT_EQ(chosen.size(), 3u);
}

}  // namespace
}  // namespace fernway::testing
