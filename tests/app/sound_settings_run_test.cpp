// The sound page on the shipped meadow: a volume changed with the ray is heard at once in the
// rendered sound and is kept for the next run.
#include <filesystem>
#include <string>

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/frame_driver.hpp"
#include "app/input_script.hpp"
#include "content/content.hpp"
#include "platform/audio/openal_backend.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"
#include "platform/services/user_paths.hpp"
#include "platform/xr/headset.hpp"
#include "shell/sound_settings.hpp"
#include "testing/log_check.hpp"
#include "testing/wav_file.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;

// One run of the program's meadow with a kept profile and its sound written to a file.
class MeadowRun {
 public:
  MeadowRun(const fs::path& profile, const fs::path& wav) : check_(driver_.engine().log()) {
    Engine& e = engine();
    // Worn as the program poses it before a script moves it.
    SimulatedHeadset& device = e.system<Headset>().simulated();
    device.setConnected(controllersOf(eHMD::Rift));
    device.setHeadPose(Vec3(0.0f, 1.6f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(renderAudioToFile(e, wav.string()).ok());
    useProfileFiles(e.system<Preferences>(), e.system<Analytics>(), profile, e.log());
    EXPECT_TRUE(loadContent(e, FERNWAY_SOURCE_DIR "/content").ok());
    EXPECT_TRUE(e.loadSceneNow("Meadow").ok());
  }
  ~MeadowRun() { engine().system<AudioSystem>().setBackend(nullptr); }

  Engine& engine() { return driver_.engine(); }
  // A script of content/scripts/.
  void play(const std::string& script) {
    YAML::Node document;
    ContentProblems problems;
    const std::string path = FERNWAY_SOURCE_DIR "/content/scripts/" + script;
    ASSERT_TRUE(readYamlFile(path, script, document, problems)) << problems.message();
    queue(document, script);
  }
  void playText(const std::string& text) {
    YAML::Node document;
    ContentProblems problems;
    ASSERT_TRUE(parseYaml(text, "script", document, problems)) << problems.message();
    queue(document, "script");
  }
  void runUntil(double seconds) {
    driver_.run([seconds](FrameDriver& d) { return d.now() >= seconds - 1e-9; });
  }
  SoundSettings& settings() { return *engine().scene().findPath("Settings")->getComponent<SoundSettings>(); }

 private:
  void queue(const YAML::Node& document, const std::string& name) {
    ContentProblems problems;
    std::vector<ScriptStep> steps;
    ASSERT_TRUE(readInputScript(document, name, eHMD::Rift, steps, problems)) << problems.message();
    for (ScriptStep& s : steps) driver_.script().add(std::move(s));
  }

  FrameDriver driver_{1, 72, nullptr};
  LogCheck check_;
};

class SoundSettingsRun : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("fernway_sound_run_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(SoundSettingsRun, MasterVolumeSetWithTheRayIsHeardAtOnceAndKept) {
  {
    MeadowRun run(dir / "profile", dir / "first.wav");
    run.play("sound-volume.yaml");
    run.runUntil(4.0);
    EXPECT_NEAR(run.engine().system<Preferences>().getFloat("master-volume", 0.0f), -24.0f, 0.5f);
    EXPECT_EQ(run.settings().masterLabel->text, "Master: -24 dB");
  }
  const Wav first = Wav::read(dir / "first.wav");
  for (int channel = 0; channel < 2; ++channel) {
    const float levelBefore = first.rms(channel, 1.5, 2.5);
    const float after = first.rms(channel, 3.0, 4.0);
    ASSERT_GT(levelBefore, 1e-3f) << "the meadow's wind and music are heard, channel " << channel;
    // -24 dB is 0.063 of the level; the music's own swells leave room around it.
    EXPECT_LT(after, 0.15f * levelBefore) << "channel " << channel;
    EXPECT_GT(after, 0.02f * levelBefore) << "quieter, not silent, channel " << channel;
  }

  MeadowRun again(dir / "profile", dir / "second.wav");
  again.runUntil(2.5);
  float kept = 0.0f;
  ASSERT_TRUE(again.settings().mixer->getFloat("MasterVolume", kept));
  EXPECT_NEAR(kept, -24.0f, 0.5f);
  EXPECT_NEAR(again.settings().masterSlider->value, 0.25f, 0.01f);
  EXPECT_EQ(again.settings().masterLabel->text, "Master: -24 dB");
  again.engine().system<AudioSystem>().setBackend(nullptr);
  const Wav second = Wav::read(dir / "second.wav");
  EXPECT_LT(second.rms(0, 0.5, 2.5), 0.15f * first.rms(0, 0.5, 2.5)) << "quiet from the start";
  EXPECT_GT(second.rms(0, 0.5, 2.5), 0.02f * first.rms(0, 0.5, 2.5));
}

// Each other control of the page, worked with the ray as the master volume is: applied at once,
// stored, and in force from the start of the next run.
TEST_F(SoundSettingsRun, EachControlSetWithTheRayIsAppliedAndKept) {
  struct Case {
    const char* key;
    const char* parameter;  // empty for the HRTF switch
    float aimY;             // the control's height in tracking space (the board's centre is at 1.6)
    float stored;
  };
  const Case cases[] = {{"ambience-volume", "AmbienceVolume", 1.657f, -24.0f},
                        {"effects-volume", "EffectsVolume", 1.569f, -24.0f},
                        {"caption-chime-volume", "CaptionChimeVolume", 1.481f, -24.0f},
                        {"hrtf", "", 1.428f, 1.0f}};
  for (const Case& c : cases) {
    const fs::path profile = dir / c.key;
    const bool hrtf = c.parameter[0] == '\0';
    {
      MeadowRun run(profile, dir / "run.wav");
      // The pause menu, its settings, the Sound tab; then the control, at a quarter of a slider.
      run.playText(fmt::format(R"(steps:
  - {{at: 1.0, hold: Two, for: 0.1, controller: right}}
  - {{at: 1.5, hand: right, position: [0.2, 1.1, 0.2], aim: [0, 1.58, 1.3]}}
  - {{at: 1.7, hold: PrimaryIndexTrigger, for: 0.1}}
  - {{at: 2.0, hand: right, position: [0.2, 1.1, 0.2], aim: [0.545, 1.545, 1.3]}}
  - {{at: 2.2, hold: PrimaryIndexTrigger, for: 0.1}}
  - {{at: 2.5, hand: right, position: [0.2, 1.1, 0.2], aim: [{}, {}, 1.3]}}
  - {{at: 2.7, hold: PrimaryIndexTrigger, for: 0.2}}
)",
                               hrtf ? 0.0f : -0.15f, c.aimY));
      run.runUntil(3.2);
      Preferences& prefs = run.engine().system<Preferences>();
      if (hrtf) {
        EXPECT_EQ(prefs.getInt(c.key, 0), 1);
        EXPECT_TRUE(run.engine().system<AudioSystem>().spatial().hrtf);
      } else {
        EXPECT_NEAR(prefs.getFloat(c.key, 0.0f), c.stored, 0.5f) << c.key;
        float db = 0.0f;
        EXPECT_TRUE(run.settings().mixer->getFloat(c.parameter, db));
        EXPECT_NEAR(db, c.stored, 0.5f) << c.key;
        EXPECT_FALSE(prefs.hasKey("master-volume")) << c.key << ": only the control aimed at changed";
      }
    }
    MeadowRun again(profile, dir / "again.wav");
    again.runUntil(0.5);
    if (hrtf) {
      EXPECT_TRUE(again.engine().system<AudioSystem>().spatial().hrtf);
      EXPECT_TRUE(again.settings().hrtfToggle->isOn);
    } else {
      float db = 0.0f;
      EXPECT_TRUE(again.settings().mixer->getFloat(c.parameter, db));
      EXPECT_NEAR(db, c.stored, 0.5f) << c.key << " kept";
    }
  }
}

}  // namespace
}  // namespace fernway::testing
