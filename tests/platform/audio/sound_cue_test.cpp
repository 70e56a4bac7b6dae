/*
 * Exercises cue playback from a request to its audible voices. playCue leaves a record in the
 * audio history at once, holding the drawn clip, volume and pitch; the voices are read after a
 * frame has run. The tests follow a cue until its clip ends or its scene is reset, check the
 * ranges of the draws, and compare draws between engines built from equal and different seeds.
 */
#include "platform/audio/audio_fixture.hpp"

#include <set>

namespace fernway::testing {
namespace {

class SoundCueTest : public AudioTest {
 protected:
  // Built afresh with the fixture for each test, so a test may change the cue without affecting
  // the next one.
  AssetRef<SoundCue> cue = [] {
    auto c = std::make_shared<SoundCue>("Grab");
    c->clips = {clipOf("a", 1.0), clipOf("b", 1.0), clipOf("c", 1.0)};
    c->minVolume = 0.5f;
    c->maxVolume = 0.8f;
    c->minPitch = 0.9f;
    c->maxPitch = 1.1f;
    c->minDistance = 1.0f;
    c->maxDistance = 20.0f;
    return c;
  }();
};

TEST_F(SoundCueTest, PlaysOnceAtTheWorldPosition) {
  addListener({0, 0, 0});
  runFor(0.25);
  // Equal bounds leave nothing to draw, so the one-second clip lasts exactly one second.
  cue->minPitch = cue->maxPitch = 1.0f;
  playCue(engine, cue, {2, 0, 0});
  ASSERT_EQ(audio.history().size(), 1u);
  const PlayRecord& r = audio.history()[0];
  EXPECT_EQ(r.kind, PlayRecord::Kind::Cue);
  EXPECT_EQ(r.position, Vec3(2, 0, 0));
  EXPECT_DOUBLE_EQ(r.time, 0.25);
  EXPECT_TRUE(r.source.empty());

  runFrames(1);
  ASSERT_EQ(audio.voices().size(), 1u);
  const AudioVoice& v = audio.voices()[0];
  EXPECT_FALSE(v.loop);
  EXPECT_NEAR(glm::distance(v.direction, Vec3(1, 0, 0)), 0.0f, 1e-5f);
  // Gain falls as minDistance over distance: 1 m / 2 m gives the factor 0.5 on the drawn volume.
  EXPECT_NEAR(v.gain, r.volume * 0.5f, 1e-5f);  // 2 m away, full volume up to 1 m

  // One frame has already run since the cue started, so kDt is taken off to reach one second in
  // total.
  runFor(1.0 - kDt);  // a one-second clip at pitch 1
  EXPECT_EQ(audio.cuesPlaying(), 0u);
  runFrames(1);
  EXPECT_TRUE(audio.voices().empty());
}

TEST_F(SoundCueTest, ClipVolumeAndPitchAreDrawnWithinTheCue) {
  std::set<std::string> picked;
  for (int i = 0; i < 200; ++i) playCue(engine, cue, Vec3(0.0f));
  for (const PlayRecord& r : audio.history()) {
    picked.insert(r.clip->name());
    EXPECT_GE(r.volume, 0.5f);
    EXPECT_LE(r.volume, 0.8f);
    EXPECT_GE(r.pitch, 0.9f);
    EXPECT_LE(r.pitch, 1.1f);
  }
  // With 200 draws over three clips, a clip that never turns up points to a broken choice and not
  // to bad luck.
  EXPECT_EQ(picked, (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(SoundCueTest, SameSeedSameDraws) {
  auto draws = [&](std::uint64_t seed) {
    Engine other(seed);
    other.install<AudioSystem>();
    for (int i = 0; i < 20; ++i) playCue(other, cue, Vec3(0.0f));
    std::vector<std::tuple<std::string, float, float>> out;
    for (const PlayRecord& r : other.system<AudioSystem>().history())
      out.emplace_back(r.clip->name(), r.volume, r.pitch);
    return out;
  };
  EXPECT_EQ(draws(7), draws(7));
  EXPECT_NE(draws(7), draws(8));
}

TEST_F(SoundCueTest, MissingOrEmptyCuePlaysNothing) {
  playCue(engine, nullptr, Vec3(0.0f));
  playCue(engine, std::make_shared<SoundCue>("Empty"), Vec3(0.0f));
  // A list that is not empty but holds a null clip must be as silent as an empty one.
  auto holey = std::make_shared<SoundCue>("Holey");
  holey->clips = {nullptr};
  playCue(engine, holey, Vec3(0.0f));
  runFrames(1);
  EXPECT_TRUE(audio.history().empty());
  EXPECT_TRUE(audio.voices().empty());
}

TEST_F(SoundCueTest, OverlappingCuesEachSoundAndEndWithTheirWorld) {
  playCue(engine, cue, {1, 0, 0});
  playCue(engine, cue, {-1, 0, 0});
  runFrames(1);
  EXPECT_EQ(audio.voices().size(), 2u);
  EXPECT_NE(audio.voices()[0].id, audio.voices()[1].id);
  engine.resetScene("Elsewhere");
  runFrames(1);
  EXPECT_TRUE(audio.voices().empty());
}

}  // namespace
}  // namespace fernway::testing
