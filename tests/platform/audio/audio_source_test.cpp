/*
 * Checks audio sources through the null backend, where nothing is heard and the results are read
 * from three places. The source itself reports play state and time at once, the system's voice
 * list is brought up to date when a frame runs, and the history records a play at the moment of
 * the call. A source has one clip voice, which play() restarts, and any number of one-shots that
 * overlap it. Tests therefore run at least one frame between changing a source and reading its
 * voices. Frames are 1/64 s long, so half a second is 32 frames.
 */
#include "platform/audio/audio_fixture.hpp"
#include "platform/core/template.hpp"

namespace fernway::testing {
namespace {

using Kind = PlayRecord::Kind;

class AudioSourceTest : public AudioTest {};

struct PitchCase {
  float pitch;
  float expected;  // seconds into the clip after 0.5 s
};

// The time should be 0.5 s times the pitch, so pitch 2 gives 1.0. At pitch 0 the source stands
// still at 0 but still counts as playing.
TEST_F(AudioSourceTest, PositionAdvancesWithFrameTimeTimesPitch) {
  for (const PitchCase c : {PitchCase{1.0f, 0.5f}, {0.5f, 0.25f}, {2.0f, 1.0f}, {0.0f, 0.0f}}) {
    AudioSource& s = addSource("S", clipOf("long", 4.0));
    s.pitch = c.pitch;
    s.play();
    runFor(0.5);
    EXPECT_FLOAT_EQ(s.time(), c.expected) << "pitch " << c.pitch;
    EXPECT_TRUE(s.isPlaying());
    engine.destroy(s.object());
  }
}

TEST_F(AudioSourceTest, ClipPlayedOnceStopsAtItsEnd) {
  AudioSource& s = addSource("S", clipOf("one second", 1.0));
  s.play();
  // 63 frames of 1/64 s reach 0.984 s, just short of the end. The 64th reaches 1.0, which stops
  // the source and puts its time back to 0.
  runFrames(63);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_FLOAT_EQ(s.time(), 63 * kDt);
  runFrames(1);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_FALSE(s.isPaused());
  EXPECT_EQ(s.time(), 0.0f);
  // The voice list is filled before a frame advances the time, so it takes one more frame for the
  // ended voice to be gone from it.
  runFrames(1);
  EXPECT_TRUE(audio.voices().empty());
}

TEST_F(AudioSourceTest, LoopingClipWrapsAndPlaysOnUnderOneVoice) {
  AudioSource& s = addSource("S", clipOf("one second", 1.0));
  s.loop = true;
  s.play();
  runFrames(1);
  ASSERT_EQ(audio.voices().size(), 1u);
  // The id is kept to show that wrapping goes on with the same voice; a new id would mean a
  // restart.
  const std::uint64_t voice = audio.voices()[0].id;
  EXPECT_TRUE(audio.voices()[0].loop);
  runFor(2.25);
  EXPECT_TRUE(s.isPlaying());
  // One frame and 2.25 s make 2.25 + kDt; two whole rounds of the one-second clip drop out.
  EXPECT_FLOAT_EQ(s.time(), 0.25f + kDt);
  ASSERT_EQ(audio.voices().size(), 1u);
  EXPECT_EQ(audio.voices()[0].id, voice);
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndUnpauseGoesOnFromIt) {
  AudioSource& s = addSource("S", clipOf("long", 4.0));
  s.play();
  s.playOneShot(clipOf("shot", 2.0));
  runFor(0.25);
  s.pause();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(s.isPaused());
  runFor(1.0);
  EXPECT_FLOAT_EQ(s.time(), 0.25f);
  // Pausing holds one-shots as well as the clip, and both stay in the voice list, marked as
  // paused, with their offsets kept.
  ASSERT_EQ(audio.voices().size(), 2u);
  EXPECT_TRUE(audio.voices()[0].paused && audio.voices()[1].paused);
  EXPECT_DOUBLE_EQ(audio.voices()[1].offset, 0.25);

  s.unPause();
  runFor(0.25);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_FLOAT_EQ(s.time(), 0.5f);
  // The voice's offset is from before the last frame's advance, so it is one frame behind: 0.5 -
  // 1/64 = 0.484. The source's time was read after the advance and shows the full 0.5.
  EXPECT_DOUBLE_EQ(audio.voices()[1].offset, 0.5 - kDt);

  s.unPause();  // not paused: nothing changes
  EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioSourceTest, PlayCutsOffTheClipWhileOneShotsOverlapIt) {
  AudioSource& s = addSource("Crow", clipOf("call", 2.0));
  s.play();
  runFor(0.5);
  s.playOneShot(clipOf("caw", 1.0));
  s.playOneShot(clipOf("caw", 1.0), 0.5f);
  runFrames(1);
  ASSERT_EQ(audio.voices().size(), 3u);
  // The second argument of playOneShot scales the gain of that shot: 1 * 0.5 here.
  EXPECT_FLOAT_EQ(audio.voices()[2].gain, 0.5f);
  const std::uint64_t firstCall = audio.voices()[0].id;

  s.play();  // from the start again: the old call is gone, the one-shots sound on
  EXPECT_EQ(s.time(), 0.0f);
  runFrames(1);
  ASSERT_EQ(audio.voices().size(), 3u);
  EXPECT_NE(audio.voices()[0].id, firstCall);
  EXPECT_EQ(s.oneShotsPlaying(), 2u);

  // By the end of this second the one-shots have had two frames more than their own length, while
  // the restarted call is at about 1.02 of its 2 s.
  runFor(1.0);  // the one-shots end on their own; the call plays on
  EXPECT_EQ(s.oneShotsPlaying(), 0u);
  EXPECT_TRUE(s.isPlaying());

  // This shot is stopped before a frame runs, yet it appears in the history below because the
  // record is made by the call. Stopping the source ends its one-shots too.
  s.playOneShot(clipOf("caw", 1.0));
  s.stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.oneShotsPlaying(), 0u);

  std::vector<Kind> kinds;
  for (const PlayRecord& r : audio.history()) kinds.push_back(r.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Play, Kind::OneShot, Kind::OneShot, Kind::Play, Kind::OneShot}));
}

TEST_F(AudioSourceTest, OneShotDoesNotTouchTheClipsState) {
  // One-shots need no clip on the source. A null one-shot is ignored and doesn't count as playing.
  AudioSource& s = addSource("UI", nullptr);
  s.playOneShot(clipOf("click", 0.25));
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.time(), 0.0f);
  EXPECT_EQ(s.oneShotsPlaying(), 1u);
  s.playOneShot(nullptr);
  EXPECT_EQ(s.oneShotsPlaying(), 1u);
  runFor(0.25);
  EXPECT_EQ(s.oneShotsPlaying(), 0u);
}

TEST_F(AudioSourceTest, SettingTheTimeJumpsWithinTheClip) {
  AudioSource& s = addSource("Music", clipOf("track", 10.0));
  s.setTime(3.0f);  // nothing plays: ignored, play() starts at the beginning
  s.play();
  EXPECT_EQ(s.time(), 0.0f);
  runFrames(1);
  const std::uint64_t before = audio.voices()[0].id;

  s.setTime(7.5f);
  EXPECT_FLOAT_EQ(s.time(), 7.5f);
  runFrames(1);
  EXPECT_NE(audio.voices()[0].id, before);  // the backend restarts it at the new offset
  // The jump shows in the voice list as exactly 7.5 because the list is filled before the frame
  // adds its own time.
  EXPECT_DOUBLE_EQ(audio.voices()[0].offset, 7.5);

  s.setTime(-1.0f);
  EXPECT_EQ(s.time(), 0.0f);
  s.setTime(std::nanf(""));
  EXPECT_EQ(s.time(), 0.0f);
  s.setTime(99.0f);  // past the end: clamped there, and it ends with the next frame
  EXPECT_FLOAT_EQ(s.time(), 10.0f);
  runFrames(1);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, InactiveOrDisabledSourcePlaysNothingAndDisablingStopsIt) {
  AudioSource& s = addSource("S", clipOf("c", 1.0));
  s.object().setActive(false);
  s.play();
  EXPECT_FALSE(s.isPlaying());
  // The refused play is logged under the object's name, so a silent source can be traced.
  EXPECT_TRUE(engine.log().contains("AudioSource.play on 'S'"));
  s.object().setActive(true);

  s.play();
  s.playOneShot(clipOf("shot", 1.0));
  // Disabling ends the clip and the one-shots for good: enabling again doesn't resume them.
  s.setEnabled(false);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.oneShotsPlaying(), 0u);
  s.setEnabled(true);
  EXPECT_FALSE(s.isPlaying());  // playOnCreation is off

  s.clip = nullptr;
  s.play();
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, MutedSourceIsSilentButItsTimeRunsOn) {
  AudioSource& s = addSource("S", clipOf("c", 2.0));
  s.volume = 0.8f;
  s.mute = true;
  s.play();
  runFor(0.5);
  EXPECT_FLOAT_EQ(s.time(), 0.5f);
  ASSERT_EQ(audio.voices().size(), 1u);
  EXPECT_EQ(audio.voices()[0].gain, 0.0f);
  s.mute = false;
  runFrames(1);
  EXPECT_FLOAT_EQ(audio.voices()[0].gain, 0.8f);
}

TEST_F(AudioSourceTest, BadSettingsAreHeldInRange) {
  AudioSource& s = addSource("S", clipOf("c", 4.0));
  // A NaN volume becomes 0 rather than spreading into the gain. The pitch of 100 is held at 3, so
  // 0.5 s of frames moves the time by 1.5 s.
  s.volume = std::nanf("");
  s.pitch = 100.0f;
  s.play();
  runFor(0.5);
  ASSERT_EQ(audio.voices().size(), 1u);
  EXPECT_EQ(audio.voices()[0].gain, 0.0f);
  EXPECT_FLOAT_EQ(audio.voices()[0].pitch, 3.0f);
  EXPECT_FLOAT_EQ(s.time(), 1.5f);
}

TEST_F(AudioSourceTest, HistoryTellsWhatPlayedWhereAndWhen) {
  // Time passes before the play so that the recorded time and frame can't be mistaken for zeros:
  // 0.5 s is 32 frames.
  runFor(0.5);
  AudioSource& s = addSource("Bird", clipOf("song", 1.0), Vec3(1, 2, 3));
  s.volume = 0.5f;
  s.play();
  ASSERT_EQ(audio.history().size(), 1u);
  const PlayRecord& r = audio.history().back();
  EXPECT_EQ(r.kind, Kind::Play);
  EXPECT_EQ(r.clip->name(), "song");
  EXPECT_EQ(r.source, "Bird");
  EXPECT_EQ(r.position, Vec3(1, 2, 3));
  EXPECT_DOUBLE_EQ(r.time, 0.5);
  EXPECT_EQ(r.frame, 32u);
  EXPECT_EQ(r.volume, 0.5f);
}

TEST_F(AudioSourceTest, WithoutAHistoryPlaysStillSoundButAreNotRecorded) {
  AudioSource& s = addSource("Bird", clipOf("song", 1.0), Vec3(1, 2, 3));
  s.play();
  audio.keepHistory(false);
  EXPECT_TRUE(audio.history().empty()) << "turning it off forgets what was kept";
  // Replaces the first play, so the clip has one voice, and the chirp makes two.
  s.play();
  s.playOneShot(clipOf("chirp", 0.5));
  runFor(0.1);
  EXPECT_TRUE(audio.history().empty());
  EXPECT_EQ(audio.voices().size(), 2u);
}

// One placement and what the voice should become. The direction is as heard by the listener, with
// +X to its right and +Z ahead, so turning the listener changes it while the source stays put.
struct PlacementCase {
  const char* what;
  Vec3 source;
  float blend;
  Quat listenerRotation;
  float gain;
  Vec3 direction;
};

TEST_F(AudioSourceTest, PositionalSourceIsPlacedAndAttenuatedAroundTheListener) {
  const Quat facingRight = angleAxis(90.0f, kUp);  // +Z turned towards +X
  // The gain is the minimum distance over the actual one, with the distance held between 1 and 10:
  // 1/4 = 0.25 at 4 m, 1/10 at 50 m. A blend of 0.5 averages that with the full gain, (0.25 + 1) /
  // 2 = 0.625, and mixes the direction with straight ahead.
  const PlacementCase cases[] = {
      {"to the right, 4 m", {4, 0, 0}, 1.0f, Quat(1, 0, 0, 0), 0.25f, {1, 0, 0}},
      {"inside min distance", {0, 0, 0.5f}, 1.0f, Quat(1, 0, 0, 0), 1.0f, {0, 0, 1}},
      {"beyond max distance", {0, 0, -50}, 1.0f, Quat(1, 0, 0, 0), 0.1f, {0, 0, -1}},
      {"not positional", {4, 0, 0}, 0.0f, Quat(1, 0, 0, 0), 1.0f, {0, 0, 1}},
      {"half positional", {4, 0, 0}, 0.5f, Quat(1, 0, 0, 0), 0.625f, glm::normalize(Vec3(0.5f, 0, 0.5f))},
      {"listener turned towards it", {4, 0, 0}, 1.0f, facingRight, 0.25f, {0, 0, 1}},
  };
  addListener({0, 0, 0}, Quat(1, 0, 0, 0));
  for (const PlacementCase& c : cases) {
    scene().find("Head")->transform().setRotation(c.listenerRotation);
    AudioSource& s = addSource("S", clipOf("c", 1.0), c.source);
    s.spatialBlend = c.blend;
    s.minDistance = 1.0f;
    s.maxDistance = 10.0f;
    s.play();
    runFrames(1);
    ASSERT_EQ(audio.voices().size(), 1u) << c.what;
    const AudioVoice& v = audio.voices()[0];
    EXPECT_NEAR(v.gain, c.gain, 1e-5f) << c.what;
    EXPECT_NEAR(glm::distance(v.direction, c.direction), 0.0f, 1e-5f) << c.what;
    engine.destroy(s.object());
    // Lets the destroyed source's voice leave the list, since the next round expects exactly one
    // voice.
    runFrames(1);
  }
}

TEST_F(AudioSourceTest, LastEnabledListenerIsTheEar) {
  addListener({0, 0, 0});
  AudioListener& near = addListener({10, 0, 0});
  AudioSource& s = addSource("S", clipOf("c", 1.0), {10, 0, 4});
  s.spatialBlend = 1.0f;
  s.loop = true;
  s.play();
  runFrames(1);
  // The source is 4 m from the later listener, giving 1/4. From the origin the distance is
  // sqrt(10^2 + 4^2) = sqrt(116).
  EXPECT_NEAR(audio.voices()[0].gain, 0.25f, 1e-5f);
  near.setEnabled(false);  // back to the one at the origin, 10.77 m away
  runFrames(1);
  EXPECT_NEAR(audio.voices()[0].gain, 1.0f / std::sqrt(116.0f), 1e-5f);
  near.setEnabled(true);
  runFrames(1);
  EXPECT_NEAR(audio.voices()[0].gain, 0.25f, 1e-5f);
}

TEST_F(AudioSourceTest, PlayOnCreationAndLoopInABuiltScene) {
  const AssetRef<AudioClip> wind = clipOf("wind", 2.0);
  engine.sceneList().add("Glade", [&](Scene& s) -> Result<void> {
    SceneObject& ambience = s.createObject("Ambience");
    AudioSource& a = ambience.addComponent<AudioSource>();
    a.clip = wind;
    a.loop = true;
    // Set after the component was added, so whether to play has to be decided once the scene is
    // built, not inside addComponent.
    a.playOnCreation = true;
    SceneObject& quiet = s.createObject("Quiet");
    quiet.addComponent<AudioSource>().clip = wind;
    SceneObject& later = s.createObject("Later");
    later.setActive(false);
    AudioSource& l = later.addComponent<AudioSource>();
    l.clip = wind;
    l.playOnCreation = true;
    return {};
  });
  ASSERT_TRUE(engine.loadSceneNow("Glade"));
  AudioSource& ambience = *scene().find("Ambience")->getComponent<AudioSource>();
  AudioSource& later = *scene().find("Later")->getComponent<AudioSource>();
  EXPECT_TRUE(ambience.isPlaying());
  EXPECT_FALSE(scene().find("Quiet")->getComponent<AudioSource>()->isPlaying());
  EXPECT_FALSE(later.isPlaying());

  runFor(5.0);
  EXPECT_TRUE(ambience.isPlaying());
  // Five seconds of a two-second loop are two rounds and 1 s.
  EXPECT_FLOAT_EQ(ambience.time(), 1.0f);

  scene().find("Later")->setActive(true);  // plays when it becomes active
  EXPECT_TRUE(later.isPlaying());
}

TEST_F(AudioSourceTest, TemplateSourcePlaysOnlyInItsCopies) {
  Template bird(engine, "Bird");
  AudioSource& t = bird.root().addComponent<AudioSource>();
  t.clip = clipOf("tweet", 1.0);
  t.playOnCreation = true;
  t.play();
  EXPECT_FALSE(t.isPlaying());

  SceneObject& copy = engine.instantiate(bird.root(), {3, 0, 0}, Quat(1, 0, 0, 0));
  EXPECT_TRUE(copy.getComponent<AudioSource>()->isPlaying());
  // A single record shows that the template's own play() left no trace. Its position is the one
  // given to instantiate, so the copy is placed before it starts to play.
  ASSERT_EQ(audio.history().size(), 1u);
  EXPECT_EQ(audio.history()[0].source, "Bird(Clone)");
  EXPECT_EQ(audio.history()[0].position, Vec3(3, 0, 0));
}

TEST_F(AudioSourceTest, DestroyedSourceAndReplacedSceneFallSilent) {
  AudioSource& s = addSource("S", clipOf("c", 5.0));
  s.loop = true;
  s.play();
  addSource("T", clipOf("c", 5.0)).play();
  runFrames(1);
  EXPECT_EQ(audio.voices().size(), 2u);
  engine.destroy(s.object());
  runFrames(2);
  EXPECT_EQ(audio.voices().size(), 1u);
  // Replacing the scene has to end the voice of T, which was not stopped or destroyed by itself.
  engine.resetScene("Next");
  runFrames(1);
  EXPECT_TRUE(audio.voices().empty());
}

}  // namespace
}  // namespace fernway::testing
