/*
 * Checks how mixer volumes in decibels become linear gains and how those gains reach playing
 * voices. A group's gain is its own multiplied by those of its parents, and exposed names give
 * access to group volumes from outside. The first tests use the mixer alone; the routing test
 * needs an engine, because a voice takes up a changed volume when a frame runs.
 */
#include "platform/audio/audio_fixture.hpp"

namespace fernway::testing {
namespace {

// The gain is 10^(dB/20), so -20 dB gives 0.1. By that formula 40 dB would be 100, but the result
// is capped at 10.
TEST(Decibels, BecomeLinearGain) {
  const std::pair<float, float> cases[] = {
      {0.0f, 1.0f},    {-6.0206f, 0.5f}, {-20.0f, 0.1f},
      {6.0206f, 2.0f}, {20.0f, 10.0f},   {40.0f, 10.0f},  // held at the mixer's ceiling
      {-80.0f, 0.0f},  {-200.0f, 0.0f},
  };
  for (const auto& [db, gain] : cases) EXPECT_NEAR(decibelsToGain(db), gain, 1e-4f) << db << " dB";
}

TEST(AudioMixer, ExposedParametersAreSetAndReadInDecibels) {
  AudioMixer mixer("Master");
  const auto music = mixer.addGroup("Music");
  ASSERT_TRUE(mixer.exposeVolume("MusicVolume", music));
  // Starts at a value other than the expected 0, so the check shows that getFloat wrote to it.
  float db = 1.0f;
  ASSERT_TRUE(mixer.getFloat("MusicVolume", db));
  EXPECT_EQ(db, 0.0f);

  EXPECT_TRUE(mixer.setFloat("MusicVolume", -12.5f));
  mixer.getFloat("MusicVolume", db);
  EXPECT_EQ(db, -12.5f);
  EXPECT_EQ(music->volume(), -12.5f);

  // Values below the floor are accepted and clamped, unlike NaN, which is refused. At the floor
  // the gain is exactly 0, not just very small.
  EXPECT_TRUE(mixer.setFloat("MusicVolume", -300.0f));
  mixer.getFloat("MusicVolume", db);
  EXPECT_EQ(db, AudioMixer::kMinDb);
  EXPECT_EQ(music->gain(), 0.0f);

  // Refused, leaving the value as it was.
  EXPECT_FALSE(mixer.setFloat("musicvolume", 0.0f));
  EXPECT_FALSE(mixer.setFloat("MusicVolume", std::nanf("")));
  mixer.getFloat("MusicVolume", db);
  EXPECT_EQ(db, AudioMixer::kMinDb);
  EXPECT_FALSE(mixer.getFloat("Nothing", db));

  AudioMixer other("Other");
  // A mixer exposes its own groups and refuses one that belongs to another mixer.
  EXPECT_FALSE(other.exposeVolume("Stolen", music));
}

TEST(AudioMixer, GroupsMultiplyDownTheTree) {
  AudioMixer mixer("Master");
  const auto music = mixer.addGroup("Music");
  const auto ambient = mixer.addGroup("Ambient");
  const auto birds = mixer.addGroup("Birds", ambient);
  mixer.exposeVolume("MasterVolume", mixer.master(), -6.0206f);
  mixer.exposeVolume("AmbientVolume", ambient, -6.0206f);
  EXPECT_EQ(mixer.findGroup("Birds"), birds);
  EXPECT_EQ(birds->parent(), ambient);
  EXPECT_NEAR(music->gain(), 0.5f, 1e-4f);
  // Birds stays at 0 dB itself: 1 * 0.5 (Ambient) * 0.5 (Master) = 0.25.
  EXPECT_NEAR(birds->gain(), 0.25f, 1e-4f);
  EXPECT_EQ(mixer.findGroup("Nope"), nullptr);
}

class MixerRoutingTest : public AudioTest {};

TEST_F(MixerRoutingTest, SourceAndCueGainFollowTheirGroupWithinAFrame) {
  auto mixer = std::make_shared<AudioMixer>("Master");
  const auto music = mixer->addGroup("Music");
  mixer->exposeVolume("MusicVolume", music);

  AudioSource& player = addSource("Player", clipOf("track", 10.0));
  player.volume = 0.5f;
  player.outputAudioMixerGroup = music;
  player.play();
  AudioSource& other = addSource("Other", clipOf("hum", 10.0));
  other.play();
  auto cue = std::make_shared<SoundCue>("Splash");
  cue->clips = {clipOf("splash", 10.0)};
  // Not positional, so distance plays no part and the cue's gain shows the group's alone.
  cue->spatialBlend = 0.0f;
  cue->outputAudioMixerGroup = music;
  playCue(engine, cue, Vec3(0.0f));

  // Set after everything has started, so the change has to reach voices that are already playing.
  // The gains are then 0.5 * 0.1 for the player, 1 for the unrouted source and 1 * 0.1 for the
  // cue.
  mixer->setFloat("MusicVolume", -20.0f);
  runFrames(1);
  ASSERT_EQ(audio.voices().size(), 3u);
  EXPECT_NEAR(audio.voices()[0].gain, 0.05f, 1e-5f);
  EXPECT_NEAR(audio.voices()[1].gain, 1.0f, 1e-5f);
  EXPECT_NEAR(audio.voices()[2].gain, 0.1f, 1e-5f);

  mixer->setFloat("MusicVolume", AudioMixer::kMinDb);
  runFrames(1);
  EXPECT_EQ(audio.voices()[0].gain, 0.0f);
  EXPECT_TRUE(player.isPlaying());  // silenced, not stopped
}

}  // namespace
}  // namespace fernway::testing
