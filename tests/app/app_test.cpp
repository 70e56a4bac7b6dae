#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include <unistd.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "platform/core/log.hpp"
#include "platform/services/preferences.hpp"
#include "testing/case_name.hpp"

namespace fernway {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;

  // The time of the first timeline line containing `text`.
  std::optional<double> timeOf(const std::string& text) const {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(text) == std::string::npos) continue;
      try {
        return std::stod(line);
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }
};

// Runs keep their preferences and analytics in a folder of the tests, not the user's.
class UserFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    fs::remove_all(root);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root); }
  static inline const fs::path root = fs::temp_directory_path() / ("fernway-app-user-" + std::to_string(getpid()));
};
[[maybe_unused]] ::testing::Environment* const userFolders = ::testing::AddGlobalTestEnvironment(new UserFolders);

RunResult run(std::vector<std::string> args) {
  args.insert(args.begin(), "fernway");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  RunResult r;
  r.status = runFernway(static_cast<int>(argv.size()), argv.data(), out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// A copy of the shipped content that a test may change.
class ContentCopy : public ::testing::Test {
 protected:
  ContentCopy() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("fernway-app-") + info->test_suite_name() + "-" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = fs::temp_directory_path() / name;
    fs::remove_all(dir);
    fs::copy(fs::path(FERNWAY_SOURCE_DIR) / "content", dir, fs::copy_options::recursive);
  }
  ~ContentCopy() override { fs::remove_all(dir); }

  void write(const std::string& relative, const std::string& text) { std::ofstream(dir / relative) << text; }
  void replaceIn(const std::string& relative, const std::string& from, const std::string& to) {
    std::ifstream in(dir / relative);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    write(relative, text.replace(at, from.size(), to));
  }

  fs::path dir;
};

TEST(TourTest, HeadlessRunPlaysTheTourFromTheMenuIntoTheWorld) {
  const RunResult r = run({"--headless", "--seed", "5"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto menu = r.timeOf("'Menu' loaded");
  const auto click = r.timeOf("Button 'Panel/Canvas/MeadowButton' clicked");
  const auto fadeOut = r.timeOf("screen fade-out started on 'Fade'");
  const auto world = r.timeOf("'Meadow' loaded");
  const auto fadeInStart = r.timeOf("VRFadeScript fade started on 'PlayerRig/TrackingSpace/CenterEyeAnchor'");
  const auto fadeInEnd = r.timeOf("VRFadeScript fade-in ended on 'PlayerRig/TrackingSpace/CenterEyeAnchor'");
  ASSERT_TRUE(menu && click && fadeOut && world && fadeInStart && fadeInEnd) << r.out;
  EXPECT_EQ(*menu, 0.0);
  EXPECT_EQ(*fadeOut, *click);
  // The loader waits 2.0 s of game time; the load comes in the first frame past it.
  EXPECT_GE(*world - *fadeOut, 2.0 - 1e-6);
  EXPECT_LT(*world - *fadeOut, 2.0 + 1.0 / 72.0);
  EXPECT_EQ(*fadeInStart, *world);
  EXPECT_GE(*fadeInEnd - *world, 2.0 - 1e-6);
  EXPECT_LT(*fadeInEnd - *world, 2.0 + 2.0 / 72.0);
  EXPECT_THAT(r.out, HasSubstr("scenes Menu -> Meadow; 3 script steps; 0 warnings, 0 errors"));
  EXPECT_THAT(r.out, HasSubstr("tour: reached 'Meadow'"));
}

TEST(TourTest, NoArgumentsWithoutADisplayPlaysTheTour) {
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
    unsetenv(name);
  }
  const RunResult r = run({});
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("No display found: rendering headless offscreen instead of in a window"));
  EXPECT_THAT(r.out, HasSubstr("tour: reached 'Meadow'"));
}

TEST(ScreenshotTest, HeadlessRunWritesThePictureOfTheLastFrame) {
  const fs::path file = fs::temp_directory_path() / "fernway-app-last-frame.png";
  fs::remove(file);
  const RunResult r = run({"--headless", "--seed", "1", "--screenshot", file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  if (r.out.find("No OpenGL context") != std::string::npos) GTEST_SKIP() << "no OpenGL context can be made here";
  EXPECT_THAT(r.out, HasSubstr("tour: reached 'Meadow'"));
  EXPECT_THAT(r.out, HasSubstr("Screenshot written to " + file.string()));
  EXPECT_GT(fs::file_size(file), 1000u);
  fs::remove(file);
}

TEST(ScreenshotTest, ASeriesNeedsAPositiveNumberOfSeconds) {
  for (const char* seconds : {"abc", "0", "-1", "nan"}) {
    const RunResult r = run({"--headless", "--screenshot-every", seconds, "shots"});
    EXPECT_EQ(r.status, 2) << seconds;
    EXPECT_THAT(r.err, HasSubstr("--screenshot-every needs a positive number of seconds")) << seconds;
  }
}

TEST(TourTest, WorksWithTheOneTouchpadController) {
  const RunResult r = run({"--headless", "--headset", "go", "--seed", "1"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.timeOf("'Meadow' loaded")) << r.out;
}

TEST_F(ContentCopy, AMisspeltFieldAtStartUpIsRefusedAndNothingRuns) {
  replaceIn("scenes/menu.yaml", "fadeTime: 1.0", "fadeTim: 1.0");
  std::ifstream in(dir / "scenes/menu.yaml");
  int line = 1;
  for (std::string text; std::getline(in, text) && text.find("fadeTim:") == std::string::npos;) ++line;
  const RunResult r = run({"--headless", "--content", dir.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr(fmt::format("Scene 'Menu' couldn't be loaded: scenes/menu.yaml:{}: object 'Fade', field "
                                           "'ScreenFade.fadeTim': unknown key; did you mean 'fadeTime'?",
                                           line)));
  EXPECT_THAT(r.out, Not(HasSubstr("loaded")));
}

TEST_F(ContentCopy, ABrokenWorldDuringPlayIsLoggedAndTheMenuStays) {
  replaceIn("scenes/meadow.yaml", "fadeTime: 2.0", "fadeTime: [2]");
  const RunResult r = run({"--headless", "--content", dir.string(), "--seconds", "4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("error   Scene 'Meadow' couldn't be loaded: scenes/meadow.yaml:"));
  EXPECT_THAT(r.out, HasSubstr("field 'VRFadeScript.fadeTime': expected a number, found a list"));
  EXPECT_THAT(r.out, HasSubstr("scenes Menu;"));
}

TEST_F(ContentCopy, ATourThatReachesNoWorldFails) {
  replaceIn("scenes/menu.yaml", "SceneName1: Meadow", "SceneName1: Nowhere");
  const RunResult r = run({"--headless", "--content", dir.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out,
              HasSubstr("warning 'Panel/Canvas/MeadowButton' (UiButton.onClick) is bound to LoadLevel1, whose scene "
                        "'Nowhere' is not in the scene list"));
  EXPECT_THAT(r.err, HasSubstr("the tour did not reach a world"));
}

TEST_F(ContentCopy, AScriptDrivesTheSimulatedControllers) {
  write("walk.yaml", R"(steps:
  - {at: 0.25, hand: right, position: [0, 1, 0], aim: [0, 1.4, 2]}
  - {at: 0.5, hold: PrimaryIndexTrigger, for: 0.25}
  - {at: 0.5, axis: PrimaryThumbstick, value: [0, 1], controller: left}
  - {at: 0.6, press: One | Two, controller: left}
)");
  const RunResult r = run({"--headless", "--script", (dir / "walk.yaml").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // A canvas button clicks when the trigger that pressed it is released over it.
  EXPECT_TRUE(r.timeOf("press PrimaryIndexTrigger on RightTouch"));
  EXPECT_EQ(r.timeOf("release PrimaryIndexTrigger on RightTouch"),
            r.timeOf("Button 'Panel/Canvas/MeadowButton' clicked"));
  EXPECT_TRUE(r.timeOf("set PrimaryThumbstick to (0.00, 1.00)"));
  // The run ends a second after the last step, before the world loads.
  EXPECT_TRUE(r.timeOf("press buttons 0x3 on LeftTouch"));
  EXPECT_THAT(r.out, HasSubstr("5 script steps"));
  EXPECT_THAT(r.out, HasSubstr("scenes Menu;"));
}

struct BadScript {
  const char* name;
  std::string text;
  std::string mentions;
};

class BadScriptTest : public ContentCopy, public ::testing::WithParamInterface<BadScript> {};

TEST_P(BadScriptTest, IsRefusedAtStartUp) {
  write("bad.yaml", GetParam().text);
  const std::string file = (dir / "bad.yaml").string();
  const RunResult r = run({"--headless", "--script", file});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr(file + ":"));
  EXPECT_THAT(r.err, HasSubstr(GetParam().mentions));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadScriptTest,
    ::testing::Values(BadScript{"unknown_button", "steps:\n  - {at: 1, press: Trigger}\n",
                                "Button has no member 'Trigger'"},
                      BadScript{"two_actions", "steps:\n  - {at: 1, press: One, release: One}\n", "exactly one of"},
                      BadScript{"negative_time", "steps:\n  - {at: -1, press: One}\n", "cannot be negative"},
                      BadScript{"unknown_axis", "steps:\n  - {at: 1, axis: Stick, value: 1}\n", "unknown axis 'Stick'"},
                      BadScript{"bad_hand", "steps:\n  - {at: 1, hand: middle}\n", "a hand is left or right"},
                      BadScript{"no_steps", "step: []\n", "did you mean 'steps'?"}),
    testing::byName);

TEST(OptionsTest, FramesSceneAndBadOptions) {
  const RunResult frames = run({"--headless", "--frames", "5"});
  EXPECT_EQ(frames.status, 0);
  EXPECT_THAT(frames.out, HasSubstr("summary: 5 frames"));
  const RunResult elsewhere = run({"--headless", "--scene", "Meadow", "--seconds", "2.5", "--fps", "50"});
  EXPECT_EQ(elsewhere.status, 0);
  EXPECT_THAT(elsewhere.out, HasSubstr("125 frames, 2.50 s at 50 fps"));
  EXPECT_THAT(elsewhere.out, HasSubstr("scenes Meadow;"));
  const RunResult unknown = run({"--headless", "--scene", "Atlantis"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_THAT(unknown.err, HasSubstr("Scene 'Atlantis' couldn't be loaded: it is not in the scene list"));
  EXPECT_NE(run({"--fps", "0"}).status, 0);
  EXPECT_NE(run({"--headset", "rift"}).status, 0);
  EXPECT_EQ(run({"--content", "/nonexistent/fernway"}).status, 2);
}

TEST(OptionsTest, CheckLoadsEveryListedScene) {
  const RunResult r = run({"--check"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("ok      Menu (build index 0)"));
  EXPECT_THAT(r.out, HasSubstr("ok      Meadow (build index 1)"));
}

}  // namespace
}  // namespace fernway

namespace fernway {
namespace {

// Root-mean-square level of each channel of a 16-bit PCM WAV file between two times.
std::vector<double> channelLevels(const fs::path& file, double from, double to) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                             << 8);
  };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF") return {};
  unsigned channels = 0, rate = 0, bitsPerSample = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(bytes.data() + at, 4);
    const std::size_t size = u32(at + 4);
    if (id == "fmt ") {
      channels = u16(at + 10);
      rate = u32(at + 12);
      bitsPerSample = u16(at + 22);
    } else if (id == "data" && channels > 0 && bitsPerSample == 16) {
      const std::size_t frames = std::min(size, bytes.size() - at - 8) / (2 * channels);
      const auto first = static_cast<std::size_t>(from * rate),
                 last = std::min(frames, static_cast<std::size_t>(to * rate));
      std::vector<double> sum(channels, 0.0);
      for (std::size_t f = first; f < last; ++f) {
        for (unsigned c = 0; c < channels; ++c) {
          const auto v = static_cast<std::int16_t>(u16(at + 8 + (f * channels + c) * 2));
          sum[c] += (v / 32768.0) * (v / 32768.0);
        }
      }
      for (double& s : sum) s = last > first ? std::sqrt(s / static_cast<double>(last - first)) : 0.0;
      return sum;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

TEST(AudioOutTest, TheMenusAndTheWorldsSoundsGoIntoTheFile) {
  const fs::path file = fs::temp_directory_path() / "fernway-app-audio-out.wav";
  fs::remove(file);
  const RunResult r = run({"--headless", "--seed", "3", "--audio-out", file.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto world = r.timeOf("'Meadow' loaded");
  ASSERT_TRUE(world) << r.out;
  const std::vector<double> menu = channelLevels(file, 0.2, *world - 0.2);
  const std::vector<double> meadow = channelLevels(file, *world + 0.5, *world + 2.5);
  ASSERT_EQ(menu.size(), 2u);
  ASSERT_EQ(meadow.size(), 2u);
  for (double level : menu) EXPECT_GT(level, 1e-3);
  for (double level : meadow) EXPECT_GT(level, 1e-3);
  fs::remove(file);
}

TEST(AudioOutTest, AnUnwritableFileIsRefusedAtStartUp) {
  const RunResult r = run({"--headless", "--audio-out", "/nonexistent-folder/out.wav"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("/nonexistent-folder/out.wav"));
}

// The run's stored preferences, read back from the user's folder.
std::unique_ptr<Preferences> storedPreferences() {
  Log log;
  auto store = openSqliteStore(UserFolders::root / "config" / "fernway" / "preferences.db", log);
  return store ? std::make_unique<Preferences>(std::move(store.value())) : nullptr;
}

// The keys of the one preference table, and the analytics client's own.
const std::vector<std::string> kKnownKeys = {"Movement",     "music-volume", "vis",  "lotus", "difficulty",
                                             "sound-volume", "voice-volume", "tips", "bloom", "analytics.session"};

TEST(PreferencesRunTest, TheMusicSliderSetInThePauseMenuIsStoredAndTheMenuComesBack) {
  fs::remove_all(UserFolders::root);
  const std::string script = std::string(FERNWAY_SOURCE_DIR) + "/content/scripts/pause-music.yaml";
  const RunResult r = run({"--headless", "--scene", "Meadow", "--script", script});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("scenes Meadow -> Menu;"));
  EXPECT_THAT(r.out, HasSubstr("0 warnings, 0 errors"));
  auto prefs = storedPreferences();
  ASSERT_TRUE(prefs);
  EXPECT_NEAR(prefs->getFloat("music-volume", -1.0f), 0.25f, 0.01f);
  EXPECT_EQ(prefs->getString("Movement"), "Right");
  for (const std::string& key : prefs->keys()) {
    EXPECT_NE(std::find(kKnownKeys.begin(), kKnownKeys.end(), key), kKnownKeys.end()) << "unknown key " << key;
  }
  std::ifstream analytics(UserFolders::root / "state" / "fernway" / "analytics.jsonl");
  std::string line;
  ASSERT_TRUE(std::getline(analytics, line));
  EXPECT_THAT(line, HasSubstr(R"("event":"TLevel1","parameters":{"TimeSpent":0})"));

  // The next run starts from the stored value: the world's start-up leaves it as it is.
  const RunResult again = run({"--headless", "--scene", "Meadow", "--frames", "10"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NEAR(storedPreferences()->getFloat("music-volume", -1.0f), 0.25f, 0.01f);
  EXPECT_EQ(storedPreferences()->getInt("analytics.session"), 2);
}

// The 16-bit samples of a WAV the app wrote, and its samples per second over all channels.
std::vector<std::int16_t> wavSamples(const fs::path& file, int& perSecond) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
  };
  std::vector<std::int16_t> samples;
  perSecond = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(&bytes[at], 4);
    const std::uint32_t size = u32(at + 4);
    if (id == "fmt ") perSecond = static_cast<int>(u32(at + 12) * (static_cast<unsigned char>(bytes[at + 10])));
    if (id == "data") {
      samples.resize(std::min<std::size_t>(size, bytes.size() - at - 8) / 2);
      std::memcpy(samples.data(), &bytes[at + 8], samples.size() * 2);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

// Root mean square, 0 to 1, of the difference of two recordings over [from, to) seconds.
double differenceLevel(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, int perSecond,
                       double from, double to) {
  const auto begin = static_cast<std::size_t>(from * perSecond), end = static_cast<std::size_t>(to * perSecond);
  double sum = 0.0;
  for (std::size_t i = begin; i < end && i < a.size() && i < b.size(); ++i) {
    const double d = (static_cast<double>(a[i]) - b[i]) / 32768.0;
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(end - begin));
}

TEST(MusicPanelRunTest, PickSkipSeekAndALowerVolumeThatTheNextRunFinds) {
  fs::remove_all(UserFolders::root);
  const std::string script = std::string(FERNWAY_SOURCE_DIR) + "/content/scripts/music-panel.yaml";
  const fs::path wav = UserFolders::root / "music.wav", steady = UserFolders::root / "steady.wav";
  fs::create_directories(UserFolders::root);
  const RunResult r = run({"--headless", "--scene", "Meadow", "--seed", "3", "--script", script, "--seconds", "11",
                           "--audio-out", wav.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("0 warnings, 0 errors"));
  EXPECT_THAT(r.out, HasSubstr("Music: 'Dawn Meadow' of 'Morning'"));
  EXPECT_THAT(r.out, HasSubstr("Music: 'River Stones' of 'Riverside'"));
  EXPECT_THAT(r.out, HasSubstr("Music: 'Slow Current' of 'Riverside'"));
  EXPECT_THAT(r.out, HasSubstr("Music: 'Slow Current' moved to 112 s"));
  EXPECT_THAT(r.out, HasSubstr("Music volume -25.9 dB"));
  EXPECT_NEAR(storedPreferences()->getFloat("music-volume", -1.0f), 0.05f, 0.005f);

  // The same run without the volume change sounds the same sample for sample until the change,
  // and louder after it by the music's lost part.
  std::ifstream in(script);
  std::string steps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  steps = steps.substr(0, steps.find("  - {at: 8.0"));
  const fs::path noVolume = UserFolders::root / "no-volume.yaml";
  std::ofstream(noVolume) << steps;
  fs::remove(UserFolders::root / "config" / "fernway" / "preferences.db");
  const RunResult same = run({"--headless", "--scene", "Meadow", "--seed", "3", "--script", noVolume.string(),
                              "--seconds", "11", "--audio-out", steady.string()});
  ASSERT_EQ(same.status, 0) << same.err;
  int perSecond = 0;
  const auto lowered = wavSamples(wav, perSecond), kept = wavSamples(steady, perSecond);
  ASSERT_GT(perSecond, 0);
  ASSERT_EQ(lowered.size(), kept.size());
  EXPECT_EQ(differenceLevel(lowered, kept, perSecond, 0.0, 8.0), 0.0);
  EXPECT_GT(differenceLevel(lowered, kept, perSecond, 8.5, 11.0), 0.01);

  // A second run starts at the stored, lower volume.
  run({"--headless", "--scene", "Meadow", "--seed", "3", "--script", script, "--seconds", "11"});
  const RunResult again = run({"--headless", "--scene", "Meadow", "--frames", "10", "--script", noVolume.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("0.000  log     Music volume -25.9 dB"));
}

TEST(PreferencesRunTest, ADamagedStoreIsReportedSetAsideAndTheRunGoesOnWithDefaults) {
  fs::remove_all(UserFolders::root);
  const fs::path file = UserFolders::root / "config" / "fernway" / "preferences.db";
  fs::create_directories(file.parent_path());
  { std::ofstream(file) << "not a database"; }
  const RunResult r = run({"--headless", "--scene", "Meadow", "--frames", "10"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("is damaged"));
  int aside = 0;
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    aside += e.path().filename().string().starts_with("preferences.db.damaged-");
  }
  EXPECT_EQ(aside, 1);
  EXPECT_EQ(storedPreferences()->getString("Movement"), "Right");
}

}  // namespace
}  // namespace fernway

namespace fernway {
namespace {

std::string shippedScript(const std::string& name) {
  return (fs::path(FERNWAY_SOURCE_DIR) / "content" / "scripts" / name).string();
}

// The numbers of the first timeline line that contains `text`, in order.
std::vector<double> numbersOf(const RunResult& r, const std::string& text) {
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) == std::string::npos) continue;
    std::vector<double> out;
    const std::regex number(R"(-?\d+\.\d+|-?\d+)");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it) {
      out.push_back(std::stod(it->str()));
    }
    return out;
  }
  return {};
}

TEST(HandsRunTest, AThrownStoneFliesOnWithTheSwingAndLandsMetresAway) {
  const RunResult r =
      run({"--headless", "--scene", "Meadow", "--script", shippedScript("throw-stone.yaml"), "--seconds", "6"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto grabbed = r.timeOf("GrabE 'PlayerRig/TrackingSpace/RightHandAnchor/Stone'");
  const auto pulse = r.timeOf("haptics right channel: 50 samples starting at 150");
  const auto dropped = r.timeOf("DropE 'Stone'");
  ASSERT_TRUE(grabbed && pulse && dropped) << r.out;
  EXPECT_EQ(*grabbed, *pulse);
  EXPECT_LT(*grabbed, *dropped);
  EXPECT_FALSE(r.timeOf("haptics left"));
  // The hand swung 0.06 m up and 0.1 m forward each 0.02 s: 3 and 5 m/s. The first of the two
  // impulses gives 6/7 of that (a window of seven samples), the second as much again.
  const std::vector<double> drop = numbersOf(r, "DropE 'Stone'");
  ASSERT_GE(drop.size(), 8u);
  EXPECT_NEAR(drop[4], 0.0, 0.01);
  EXPECT_NEAR(drop[5], 3.0 * 6.0 / 7.0, 0.05);
  EXPECT_NEAR(drop[6], 5.0 * 6.0 / 7.0, 0.05);
  const std::vector<double> landed = numbersOf(r, "'Stone' landed at");
  ASSERT_GE(landed.size(), 5u) << r.out;
  EXPECT_GT(landed[4], 5.0);            // metres from the release
  EXPECT_GT(landed[3], drop[3] + 5.0);  // ahead, along the swing
  EXPECT_THAT(r.out, HasSubstr("0 warnings, 0 errors"));
}

TEST(HandsRunTest, TheLeftHandTakesTheStoneFromTheRight) {
  const RunResult r =
      run({"--headless", "--scene", "Meadow", "--script", shippedScript("hand-over.yaml"), "--seconds", "4.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto byRight = r.timeOf("by 'PlayerRig/TrackingSpace/RightHandAnchor'");
  const auto dropped = r.timeOf("DropE 'Stone'");
  const auto byLeft = r.timeOf("by 'PlayerRig/TrackingSpace/LeftHandAnchor'");
  ASSERT_TRUE(byRight && dropped && byLeft) << r.out;
  EXPECT_LT(*byRight, *byLeft);
  EXPECT_EQ(*dropped, *byLeft);
  EXPECT_LT(r.out.find("DropE 'Stone'"), r.out.find("by 'PlayerRig/TrackingSpace/LeftHandAnchor'"));
  EXPECT_EQ(r.timeOf("haptics left channel: 50 samples starting at 150"), byLeft);
  // The right hand's release afterwards drops nothing.
  EXPECT_EQ(r.out.find("DropE", r.out.find("release PrimaryHandTrigger on RightTouch")), std::string::npos);
  EXPECT_THAT(r.out, HasSubstr("0 warnings, 0 errors"));
}

}  // namespace
}  // namespace fernway
