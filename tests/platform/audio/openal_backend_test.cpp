#include <filesystem>
#include <fstream>

#include "platform/audio/audio_fixture.hpp"
#include "platform/audio/clip_synth.hpp"
#include "platform/audio/openal_backend.hpp"
#include "testing/wav_file.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;

class OpenAlBackendTest : public AudioTest {
 protected:
  fs::path dir = fs::temp_directory_path() / ("fernway_openal_" + std::to_string(::getpid()));
  fs::path out = dir / "out.wav";
  OpenAlBackend* backend = nullptr;

  void SetUp() override {
    fs::create_directories(dir);
    auto opened = renderAudioToFile(engine, out.string());
    ASSERT_TRUE(opened.ok()) << opened.error();
    backend = opened.value();
  }
  void TearDown() override { fs::remove_all(dir); }

  // Closes the file by handing the engine back to the null backend.
  Wav finish() {
    audio.setBackend(nullptr);
    // The pointer is dropped at the handover, so counters such as framesWritten() have to be read
    // before finish().
    backend = nullptr;
    return Wav::read(out);
  }
};

TEST_F(OpenAlBackendTest, HeadlessRunOfBuiltScenesWritesAudibleWav) {
  // Each scene: a head with the listener and a looping ambience that plays on creation.
  auto world = [](AssetRef<AudioClip> bed) {
    // The builder runs later, when its scene is loaded, so it keeps its own reference to the clip
    // instead of referring to the parameter.
    return [bed](Scene& s) -> Result<void> {
      s.createObject("Head").addComponent<AudioListener>();
      AudioSource& a = s.createObject("Ambience").addComponent<AudioSource>();
      a.clip = bed;
      a.loop = true;
      a.playOnCreation = true;
      return {};
    };
  };
  // Both beds are shorter than the second their scene runs, so they have to loop to fill it.
  engine.sceneList().add("Menu", world(makeWind("wind", 0.75f)));
  engine.sceneList().add("Glade", world(makeStream("stream", 0.6f)));
  ASSERT_TRUE(engine.loadSceneNow("Menu"));
  runFor(1.0);
  engine.loadScene("Glade");
  runFor(1.0);
  engine.resetScene("Silence");
  runFor(0.5);
  // The spans add up to 1.0 + 1.0 + 0.5 = 2.5 s, or 120000 frames at 48 kHz: the silent part is
  // written as well.
  EXPECT_EQ(backend->framesWritten(), 2.5 * 48000);

  const Wav wav = finish();
  ASSERT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.sampleRate, 48000);
  EXPECT_EQ(wav.frames(), 2.5 * 48000);
  for (int channel : {0, 1}) {
    EXPECT_GT(wav.rms(channel, 0.0, 1.0), 0.02f) << "menu, channel " << channel;
    // Starts 0.1 s after the change was asked for, leaving time for the new scene to load and
    // start.
    EXPECT_GT(wav.rms(channel, 1.1, 2.0), 0.02f) << "glade, channel " << channel;
    EXPECT_LT(wav.rms(channel, 2.05, 2.5), 1e-4f) << "after the worlds, channel " << channel;
  }
}

// A source position and the channels it should favour: 0 is left and 1 is right.
struct SideCase {
  const char* what;
  float x;
  int louder;
  int quieter;
};

TEST_F(OpenAlBackendTest, PositionalSourceIsHeardFromItsSide) {
  addListener();
  AudioSource& s = addSource("Bird", makeTone("tone", 500.0f, 5.0f, 0.5f));
  s.spatialBlend = 1.0f;
  s.play();
  const SideCase cases[] = {{"right", 2.0f, 1, 0}, {"left", -2.0f, 0, 1}};
  for (const SideCase& c : cases) {
    // The same voice is moved while it plays, so its place must be updated during playback and not
    // just at the start.
    s.transform().setPosition({c.x, 0, 0});
    runFor(0.5);
  }
  const Wav wav = finish();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Case i was rendered in the half second from 0.5 * i. For the second case the window is 0.55
    // to 0.95, so the order of the cases must match the loop above.
    const double from = 0.5 * static_cast<double>(i) + 0.05;
    const float loud = wav.rms(cases[i].louder, from, from + 0.4);
    const float quiet = wav.rms(cases[i].quieter, from, from + 0.4);
    EXPECT_GT(loud, 0.05f) << cases[i].what;
    EXPECT_GT(loud, 2.0f * quiet) << cases[i].what;
  }
}

// With HRTF the head's filters place the sound, not a pan between the ears: each side must still
// be heard louder on its own ear, in noise (all frequencies) as in a tone.
TEST_F(OpenAlBackendTest, HrtfPlacesASourceOnItsSide) {
  audio.setHrtf(true);
  ASSERT_TRUE(backend->hrtfActive()) << "OpenAL found no HRTF data for 48 kHz (package libopenal-data)";
  addListener();
  AudioSource& s = addSource("Bird", makeNoiseBurst("noise", 5.0f, 0.5f));
  s.spatialBlend = 1.0f;
  s.loop = true;
  s.play();
  const SideCase cases[] = {{"left", -2.0f, 0, 1}, {"right", 2.0f, 1, 0}, {"far left", -30.0f, 0, 1}};
  for (const SideCase& c : cases) {
    s.transform().setPosition({c.x, 0, 0});
    runFor(0.5);
  }
  const Wav wav = finish();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const double from = 0.5 * static_cast<double>(i) + 0.1;
    const float loud = wav.rms(cases[i].louder, from, from + 0.35);
    const float quiet = wav.rms(cases[i].quieter, from, from + 0.35);
    EXPECT_GT(loud, 0.005f) << cases[i].what;
    EXPECT_GT(loud, 1.5f * quiet) << cases[i].what;
  }
}

TEST_F(OpenAlBackendTest, HrtfTurnsOffAgain) {
  audio.setHrtf(true);
  audio.setHrtf(false);
  EXPECT_FALSE(backend->hrtfActive());
  // A source straight ahead without HRTF is the same in both ears, exactly.
  addListener();
  AudioSource& s = addSource("Hum", makeTone("tone", 300.0f, 2.0f, 0.5f), {0, 0, 2});
  s.spatialBlend = 1.0f;
  s.play();
  runFor(0.5);
  const Wav wav = finish();
  EXPECT_GT(wav.rms(0, 0.1, 0.45), 0.05f);
  EXPECT_NEAR(wav.rms(0, 0.1, 0.45), wav.rms(1, 0.1, 0.45), 1e-4f);
}

// A short burst, then silence: the place's reverb is the tail heard after the burst ended.
TEST_F(OpenAlBackendTest, ReverbLeavesATailAfterASound) {
  ASSERT_TRUE(backend->hasEffects());
  struct Case {
    const char* what;
    Reverb reverb;
    bool tail;
  };
  const Case cases[] = {
      {"dry", Reverb::None, false}, {"valley", Reverb::Valley, true}, {"forest", Reverb::Forest, true}};
  const AssetRef<AudioClip> clap = makeNoiseBurst("clap", 0.1f, 0.5f);
  AudioSource& s = addSource("Clap", nullptr);
  for (const Case& c : cases) {
    audio.setReverb(c.reverb);
    s.playOneShot(clap);
    runFor(1.5);
  }
  const Wav wav = finish();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const double start = 1.5 * static_cast<double>(i);
    const float tail = wav.rms(0, start + 0.3, start + 0.8);
    if (cases[i].tail) {
      EXPECT_GT(tail, 1e-4f) << cases[i].what;
    } else {
      EXPECT_LT(tail, 1e-5f) << cases[i].what;
    }
  }
}

// Air takes the highs of a far sound: noise as loud near and far (no fall-off between the
// distances) is duller far away, where the sample-to-sample change is smaller.
TEST_F(OpenAlBackendTest, FarSoundsLoseTheirHighs) {
  addListener();
  AudioSource& s = addSource("Surf", makeNoiseBurst("noise", 3.0f, 0.5f), {0, 0, 2});
  s.spatialBlend = 1.0f;
  s.minDistance = 400.0f;
  s.maxDistance = 400.0f;
  s.play();
  runFor(0.5);
  s.transform().setPosition({0, 0, 300});
  runFor(0.5);
  const Wav wav = finish();
  auto brightness = [&](double from, double to) {
    double change = 0.0, level = 0.0;
    for (auto f = static_cast<std::size_t>(from * wav.sampleRate) + 1;
         f < static_cast<std::size_t>(to * wav.sampleRate); ++f) {
      const double v = wav.samples[f * 2], before = wav.samples[(f - 1) * 2];
      change += (v - before) * (v - before);
      level += v * v;
    }
    return level > 0.0 ? change / level : 0.0;
  };
  const double nearBright = brightness(0.1, 0.45);
  const double farBright = brightness(0.6, 0.95);
  EXPECT_GT(nearBright, 0.5);
  EXPECT_LT(farBright, 0.7 * nearBright);
}

TEST_F(OpenAlBackendTest, MixerStopAndPauseSilenceTheOutput) {
  auto mixer = std::make_shared<AudioMixer>("Master");
  mixer->exposeVolume("MasterVolume", mixer->master());
  AudioSource& s = addSource("Hum", makeTone("tone", 300.0f, 10.0f, 0.5f));
  s.outputAudioMixerGroup = mixer->master();
  s.play();
  runFor(0.5);  // 0.0-0.5 full
  mixer->setFloat("MasterVolume", -6.0206f);
  runFor(0.5);  // 0.5-1.0 half
  mixer->setFloat("MasterVolume", AudioMixer::kMinDb);
  runFor(0.5);  // 1.0-1.5 silent
  mixer->setFloat("MasterVolume", 0.0f);
  s.pause();
  runFor(0.5);  // 1.5-2.0 paused
  s.unPause();
  runFor(0.5);  // 2.0-2.5 full
  s.stop();
  runFor(0.5);  // 2.5-3.0 stopped
  const Wav wav = finish();
  // Later levels are compared with this one, so the test doesn't depend on how loudly the backend
  // renders a centred source. The 0.4 s windows hold 120 whole cycles of 300 Hz, so it doesn't
  // matter where in a cycle they begin.
  const float full = wav.rms(0, 0.05, 0.45);
  EXPECT_GT(full, 0.1f);
  EXPECT_NEAR(wav.rms(0, 0.55, 0.95) / full, 0.5f, 0.02f);
  EXPECT_LT(wav.rms(0, 1.05, 1.45), 1e-4f);
  EXPECT_LT(wav.rms(0, 1.55, 1.95), 1e-4f);
  // Back to the full level after the pause: this shows that both the mixer and the voice
  // recovered.
  EXPECT_NEAR(wav.rms(0, 2.05, 2.45) / full, 1.0f, 0.02f);
  EXPECT_LT(wav.rms(0, 2.55, 2.95), 1e-4f);
}

TEST_F(OpenAlBackendTest, OneShotsTakePooledVoicesAndClipsUploadOnce) {
  const AssetRef<AudioClip> click = makeNoiseBurst("click", 0.1f);
  AudioSource& ui = addSource("UI", nullptr);
  // More at once than the pool holds: the surplus waits for free voices, nothing breaks.
  for (int i = 0; i < OpenAlBackend::kMaxVoices + 10; ++i) ui.playOneShot(click, 0.01f);
  // Longer than the 0.1 s click, so the voices that did play have ended and can be used again.
  runFor(0.25);
  EXPECT_EQ(backend->droppedVoices(), 10);
  EXPECT_EQ(backend->buffersUploaded(), 1u);
  // The voices came back to the pool when the shots ended.
  for (int i = 0; i < 40; ++i) {
    ui.playOneShot(click);
    // Each click ends before the next begins. Had the first burst kept its voices, these shots
    // would find none free and the dropped count would rise above 10.
    runFor(0.125);
  }
  EXPECT_EQ(backend->droppedVoices(), 10);
  EXPECT_EQ(backend->buffersUploaded(), 1u);
  const Wav wav = finish();
  EXPECT_GT(wav.rms(0, 0.0, 0.1), 0.05f);
  // The run ends at 0.25 + 40 * 0.125 = 5.25 s, so this window covers the later clicks and shows
  // that reused voices really sound.
  EXPECT_GT(wav.rms(1, 2.5, 5.25), 0.01f);
}

TEST_F(OpenAlBackendTest, NewClipIsNeverHeardWithAnOldClipsBuffer) {
  // Clips made without make_shared free their memory while the backend still watches them, so a
  // new clip can be made at a dead one's address.
  auto clipAt = [](float level) {
    // 12000 samples are a quarter of a second at the synthesizer's rate. The constant level makes
    // the two clips easy to tell apart in the output.
    return AssetRef<AudioClip>(new AudioClip("c", std::vector<float>(12000, level), 1, kSynthRate));
  };
  AudioSource& s = addSource("S", nullptr);
  const AudioClip* first = nullptr;
  {
    const AssetRef<AudioClip> loud = clipAt(0.5f);
    // Kept as an address to compare with later; it is not dereferenced after the clip is gone.
    first = loud.get();
    s.playOneShot(loud);
  }
  // Long enough for the shot to end, so no playing voice keeps the clip alive when the history is
  // cleared.
  runFor(0.5);
  audio.clearHistory();  // the last holder of the loud clip
  const AssetRef<AudioClip> silent = clipAt(0.0f);
  s.playOneShot(silent);
  runFor(0.25);
  const Wav wav = finish();
  EXPECT_GT(wav.rms(0, 0.0, 0.2), 0.05f);
  // An old buffer played for the silent clip would be heard here. Whether the address was reused
  // is up to the allocator, so it is mentioned in the message and not required.
  EXPECT_LT(wav.rms(0, 0.55, 0.75), 1e-4f) << (silent.get() == first ? "made at the same address" : "");
}

TEST_F(OpenAlBackendTest, SameRunGivesTheSameFile) {
  auto run = [](const fs::path& path) {
    // The engine is local to the run, so it is destroyed, and the file finished, before the bytes
    // are read. Both runs start from a fresh engine with the same argument.
    Engine e(3);
    e.install<AudioSystem>();
    LogCheck check(e.log());
    EXPECT_TRUE(renderAudioToFile(e, path.string()).ok());
    AudioSource& s = e.scene().createObject("S").addComponent<AudioSource>();
    s.clip = makeChirp("chirp", 1000.0f, 3000.0f, 0.3f);
    s.loop = true;
    s.play();
    // A frame of 1/72 s is 666.67 sample frames, not a whole number, so this also covers how the
    // remainders are handled.
    for (int i = 0; i < 60; ++i) e.runFrame(1.0f / 72.0f);
  };
  run(dir / "a.wav");
  run(dir / "b.wav");
  auto bytes = [](const fs::path& path) {
    std::string content(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
  };
  const std::string bytesA = bytes(dir / "a.wav");
  const std::string bytesB = bytes(dir / "b.wav");
  // 60 frames of 1/72 s are 40000 sample frames, or 160000 bytes at four bytes each, and the
  // header comes on top. Without this check two empty files would count as equal.
  EXPECT_GT(bytesA.size(), 48000u * 4u * 60u / 72u);
  EXPECT_EQ(bytesA, bytesB);
}

TEST(OpenAlOpen, FailuresSayWhat) {
  const auto file = OpenAlBackend::openWavFile("/nonexistent-dir/out.wav");
  ASSERT_FALSE(file.ok());
  EXPECT_NE(file.error().find("'/nonexistent-dir/out.wav' couldn't be written"), std::string::npos) << file.error();
  const auto device = OpenAlBackend::openDevice("no such sound device");
  ASSERT_FALSE(device.ok());
  EXPECT_NE(device.error().find("'no such sound device'"), std::string::npos) << device.error();
}

// Whether or not there is a sound card, opening the default device writes nothing to standard
// error: the app says in one line whether there is sound.
TEST(OpenAlOpen, TheDefaultDeviceOpensQuietly) {
  ::testing::internal::CaptureStderr();
  const auto device = OpenAlBackend::openDevice("");
  // Ends the capture before anything is checked, so failure messages go to the real standard
  // error.
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "");
  if (!device.ok()) {
    EXPECT_EQ(device.error().find('\n'), std::string::npos) << device.error();
  }
}

}  // namespace
}  // namespace fernway::testing
