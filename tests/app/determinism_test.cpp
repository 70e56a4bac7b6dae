// A whole run under one seed gives the same timeline, picture and sound every time; another seed
// gives others. The run draws random numbers: a component plays a sound cue (clip, volume and
// pitch drawn) at a drawn place each half second, and moves a boulder there.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/frame_driver.hpp"
#include "content/content.hpp"
#include "gl/renderer.hpp"
#include "gl/surface.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/audio/clip_synth.hpp"
#include "platform/audio/openal_backend.hpp"
#include "platform/audio/sound_cue.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {
namespace {

namespace fs = std::filesystem;

// Turns the engine's random numbers into something visible, audible and logged, so that a
// difference in the draws shows in all three records of a run.
class CueScatter : public Component {
  FERNWAY_COMPONENT(CueScatter)
 public:
  AssetRef<SoundCue> cue;
  Transform* marker = nullptr;

  void onFrame() override {
    const double now = engine().time().time;
    // Starting from 0, the first frame already plays a cue. The next time counts from the frame
    // that played, so a 3 s run gives about six cues.
    if (now < next_) return;
    next_ = now + 0.5;
    Random& random = engine().random();
    const Vec3 at(random.range(-4.0f, 4.0f), 0.5f, random.range(2.0f, 8.0f));
    playCue(engine(), cue, at);
    if (marker) marker->setPosition(at);
    // The place goes into the log as text, which is how the timeline comes to differ between
    // seeds. The test also looks for these words to know that cues were played.
    engine().log().info(fmt::format("cue at {:.3f} {:.3f}", at.x, at.z));
  }

 private:
  double next_ = 0.0;
};

struct RunRecord {
  std::string timeline;
  std::vector<std::uint8_t> pixels;
  std::string wav;
};

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns false (and leaves `out` empty) where no OpenGL context can be made.
bool runSeeded(std::uint64_t seed, RunRecord& out) {
  auto surface = gl::HeadlessSurface::create(160, 90);
  if (!surface) return false;
  std::ostringstream timeline;
  // The process id keeps test processes running side by side apart. The two runs with the same
  // seed share this name, which works because they run one after the other and each removes its
  // file.
  const fs::path wav = fs::temp_directory_path() / fmt::format("fernway-determinism-{}-{}.wav", ::getpid(), seed);
  {
    FrameDriver driver(seed, 50, &timeline);
    Engine& engine = driver.engine();
    auto renderer = gl::GlRenderer::create(*surface.value());
    // ASSERT macros return nothing and so cannot be used in a function that returns bool. Hence
    // the EXPECT followed by a plain return.
    EXPECT_TRUE(renderer) << (renderer ? "" : renderer.error());
    if (!renderer) return false;
    engine.install(std::move(renderer.value()));
    auto audio = renderAudioToFile(engine, wav.string());
    EXPECT_TRUE(audio) << (audio ? "" : audio.error());
    EXPECT_TRUE(loadContent(engine, std::string(FERNWAY_SOURCE_DIR) + "/content"));
    EXPECT_TRUE(engine.loadSceneNow("Meadow"));
    auto cue = std::make_shared<SoundCue>("Scatter");
    // Three clips that sound unlike each other, with wide volume and pitch ranges, make a
    // different draw show up in the samples.
    cue->clips = {makeChirp("up", 600.0f, 1400.0f, 0.3f), makeTone("low", 220.0f, 0.4f),
                  makeNoiseBurst("rustle", 0.3f)};
    cue->minVolume = 0.3f;
    cue->minPitch = 0.7f;
    cue->maxPitch = 1.4f;
    auto& scatter = engine.scene().createObject("Scatter").addComponent<CueScatter>();
    scatter.cue = cue;
    SceneObject* boulder = engine.scene().find("Boulder");
    EXPECT_NE(boulder, nullptr);
    scatter.marker = boulder ? &boulder->transform() : nullptr;
    // The limit is the driver's own time: 3 s at 50 frames a second is 150 frames.
    driver.run([](FrameDriver& d) { return d.now() >= 3.0; });
    surface.value()->readPixels(out.pixels);
  }
  out.timeline = timeline.str();
  // Read after the block above has destroyed the driver and its engine, so nothing of the run is
  // still writing to the file. The surface and the timeline stream are declared outside the block
  // because they must outlive both.
  out.wav = readFile(wav);
  fs::remove(wav);
  return true;
}

TEST(DeterminismTest, OneSeedReplaysTheRunAndAnotherDoesNot) {
  RunRecord first, again, other;
  if (!runSeeded(11, first)) GTEST_SKIP() << "no OpenGL context";
  ASSERT_TRUE(runSeeded(11, again));
  ASSERT_TRUE(runSeeded(12, other));
  // Without these checks two runs that recorded nothing would count as equal, and the test would
  // pass without comparing anything.
  ASSERT_NE(first.timeline.find("cue at"), std::string::npos) << first.timeline;
  ASSERT_FALSE(first.wav.empty());
  ASSERT_FALSE(first.pixels.empty());
  EXPECT_EQ(first.timeline, again.timeline);
  // Compared inside EXPECT_TRUE, so that a failure prints the message instead of thousands of
  // bytes.
  EXPECT_TRUE(first.pixels == again.pixels) << "the same seed drew another picture";
  EXPECT_TRUE(first.wav == again.wav) << "the same seed made other sound";
  EXPECT_NE(first.timeline, other.timeline);
  EXPECT_FALSE(first.pixels == other.pixels) << "another seed drew the same picture";
  EXPECT_FALSE(first.wav == other.wav) << "another seed made the same sound";
}

}  // namespace
}  // namespace fernway
