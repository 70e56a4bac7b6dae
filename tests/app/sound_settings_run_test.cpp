// The sound page on the shipped meadow: a volume changed with the ray is heard at once in the
// rendered sound and is kept for the next run.
#include <filesystem>
#include <string>

#include <unistd.h>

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
  void play(const std::string& script) {
    YAML::Node document;
    ContentProblems problems;
    std::vector<ScriptStep> steps;
    const std::string path = FERNWAY_SOURCE_DIR "/content/scripts/" + script;
    ASSERT_TRUE(readYamlFile(path, script, document, problems)) << problems.message();
    ASSERT_TRUE(readInputScript(document, script, eHMD::Rift, steps, problems)) << problems.message();
    for (ScriptStep& s : steps) driver_.script().add(std::move(s));
  }
  void runUntil(double seconds) {
    driver_.run([seconds](FrameDriver& d) { return d.now() >= seconds - 1e-9; });
  }
  SoundSettings& settings() { return *engine().scene().findPath("Settings")->getComponent<SoundSettings>(); }

 private:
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

}  // namespace
}  // namespace fernway::testing
