// fernway on Monado, a real OpenXR runtime, with its null compositor and its remote driver: a
// client here moves the head and the controllers as an input script says, and the run's timeline
// shows what fernway made of it. Monado is built from its source snapshot by
// scripts/build-monado.sh; where it is not built, these tests say so and skip.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "app/app.hpp"
#include "app/frame_driver.hpp"
#include "app/input_script.hpp"
#include "app/tour.hpp"
#include "content/content.hpp"
#include "monado_remote.hpp"
#include "platform/core/log.hpp"
#include "platform/services/preferences.hpp"
#include "shell/first_run.hpp"

// Monado's and the Vulkan driver's allocations that outlive the instance are reported without
// frames once the loader has unloaded Monado, so they cannot be told from ours; the leak check
// of the headset code runs in test_openxr.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace fernway {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

std::string monadoManifest() {
  if (const char* set = std::getenv("FERNWAY_MONADO_MANIFEST")) return set;
  return FERNWAY_MONADO_MANIFEST;
}

// The run's standard output as it comes, so that the client can start its script at a point of
// the run's timeline (the first scene's load, the world's fade-in) rather than with the session:
// a slow frame on a headset is a late frame, and the timeline's times are the world's own.
class WatchedOutput : public std::streambuf {
 public:
  explicit WatchedOutput(std::string marker) : marker_(std::move(marker)) {}
  bool markerSeen() const { return markerSeen_; }
  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    const char ch = static_cast<char>(c);
    xsputn(&ch, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard lock(mutex_);
    text_.append(s, static_cast<std::size_t>(n));
    if (text_.find(marker_) != std::string::npos) markerSeen_ = true;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
  const std::string marker_;
  std::atomic<bool> markerSeen_{false};
};

// An X server of the test's own (Xvfb, on the first free display), for the GLX binding.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(pipeFds[0]);
      const std::string fd = std::to_string(pipeFds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (pid_ > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeFds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // Empty when no X server could be started.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

using HandsAt = std::function<testing::RemoteHands(double)>;

struct Outcome {
  int status = -1;
  std::string out, err;
};

class MonadoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(monadoManifest())) {
      GTEST_SKIP() << "Monado is not built here (" << monadoManifest()
                   << " is missing): scripts/build-monado.sh builds it from its source snapshot";
    }
    home = fs::temp_directory_path() / ("fernway-monado-" + std::to_string(getpid()));
    fs::create_directories(home / "monado");
    // Each test its own port, so that tests can run side by side.
    port = 20000 + static_cast<int>(getpid() % 20000);
    std::ofstream(home / "monado" / "config_v0.json")
        << "{\"active\": \"remote\", \"remote\": {\"version\": 0, \"port\": " << port << "}}\n";
    setenv("XR_RUNTIME_JSON", monadoManifest().c_str(), 1);
    setenv("XRT_COMPOSITOR_NULL", "1", 1);
    setenv("P_OVERRIDE_ACTIVE_CONFIG", "remote", 1);
    setenv("XRT_LOG", "error", 1);
    // Monado's configuration and fernway's own files both go to the scratch folder.
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    // A person who has answered the first start's question: the menu shows its worlds.
    fs::create_directories(home / "fernway");
    Log log;
    auto store = openSqliteStore(home / "fernway" / "preferences.db", log);
    ASSERT_TRUE(store) << store.error();
    Preferences answered(std::move(store.value()));
    answered.setInt(FirstRunChoice::kDonePref, 1);
    ASSERT_TRUE(answered.commit());
  }
  void TearDown() override {
    for (const char* name :
         {"XR_RUNTIME_JSON", "XRT_COMPOSITOR_NULL", "P_OVERRIDE_ACTIVE_CONFIG", "XRT_LOG", "XDG_CONFIG_HOME",
          "XDG_STATE_HOME", "XDG_CACHE_HOME", "DISPLAY", "XR_ENABLE_API_LAYERS", "XR_CORE_VALIDATION_FILE_NAME"}) {
      unsetenv(name);
    }
    if (!home.empty()) fs::remove_all(home);
  }

  // The steps of an input script.
  static std::vector<ScriptStep> steps(const std::string& yaml) {
    std::vector<ScriptStep> out;
    ContentProblems problems;
    EXPECT_TRUE(readInputScript(YAML::Load(yaml), "test script", eHMD::Rift, out, problems)) << problems.message();
    return out;
  }

  // Runs fernway on the headset while the remote client plays `script`.
  // Times of `script` (and `interruptAt`, when Ctrl-C comes) count from the first line of the
  // timeline that holds `startAt`.
  // `hands`, when given, says at each moment what the remote driver's hands do.
  Outcome run(std::vector<ScriptStep> script, const std::vector<std::string>& options, const std::string& startAt,
              const DeviceState* start = nullptr, double interruptAt = -1.0, const HandsAt& hands = {}) {
    std::atomic<bool> over{false};
    std::atomic<bool> connected{false};
    WatchedOutput output(startAt);
    std::thread client([&] {
      testing::MonadoRemote remote;
      if (!remote.connect(port, 60.0)) return;
      connected = true;
      SimulatedHeadset device;
      device.setConnected(Controller::Touch);
      device.setHeadPose(Vec3(0.0f, 1.6f, 0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
      if (start) {
        for (int hand = 0; hand < 2; ++hand) {
          const ControllerState& c = start->controllers[static_cast<std::size_t>(hand)];
          device.setHandPose(hand == 0 ? Controller::LeftTouch : Controller::RightTouch, c.position, c.rotation);
        }
      }
      ScriptPlayer player(std::move(script));
      std::optional<std::chrono::steady_clock::time_point> began;
      while (!over) {
        if (!began && output.markerSeen()) began = std::chrono::steady_clock::now();
        const double now =
            began ? std::chrono::duration<double>(std::chrono::steady_clock::now() - *began).count() : -1.0;
        if (began) player.applyDue(now, device);
        if (interruptAt >= 0.0 && now >= interruptAt) {
          kill(getpid(), SIGINT);
          interruptAt = -1.0;
        }
        if (!remote.send(device.state(), hands ? hands(now) : testing::RemoteHands{})) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    std::vector<std::string> args = {"fernway", "--xr", "--seed", "1"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostream out(&output);
    std::ostringstream err;
    Outcome r;
    r.status = runFernway(static_cast<int>(argv.size()), argv.data(), out, err);
    over = true;
    client.join();
    r.out = output.text();
    r.err = err.str();
    EXPECT_TRUE(connected) << "the remote driver never listened";
    return r;
  }

  fs::path home;
  int port = 0;
};

// The right hand where the built-in tour points it: at the menu's first world button.
DeviceState menuPointing() {
  FrameDriver driver(1, 72, nullptr);
  DeviceState state;
  if (!loadContent(driver.engine(), FERNWAY_SOURCE_DIR "/content")) return state;
  const SceneList::Entry* first = driver.engine().sceneList().find(0);
  if (!first || !driver.engine().loadSceneNow(first->name)) return state;
  const std::optional<Tour> tour = makeTour(driver.engine().scene(), eHMD::Rift);
  if (!tour) return state;
  SimulatedHeadset device;
  tour->steps.front().apply(device);
  return device.state();
}

constexpr const char* kLoaded = " loaded (build index";
constexpr const char* kFadedIn = "fade-in ended";

TEST_F(MonadoRun, ATriggerPullOnAWorldButtonLoadsTheWorld) {
  const DeviceState pointing = menuPointing();
  const Outcome r = run(steps(R"(steps:
  - {at: 1.0, hold: PrimaryIndexTrigger, for: 0.4}
)"),
                        {"--seconds", "7"}, kLoaded, &pointing);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("The headset draws through EGL"));
  EXPECT_THAT(r.out, HasSubstr("The eyes' depth goes to the headset with their colour"));
  EXPECT_THAT(r.out, HasSubstr("Button 'Panel/Canvas/MeadowButton' clicked"));
  EXPECT_THAT(r.out, HasSubstr("scenes Menu -> Meadow"));
}

// Khronos's core validation layer checks every call fernway makes; it writes only what it finds.
class ValidatedMonadoRun : public MonadoRun {
 protected:
  void SetUp() override {
    MonadoRun::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists("/usr/share/openxr/1/api_layers/explicit.d/XrApiLayer_core_validation.x86_64-linux-gnu.json")) {
      GTEST_SKIP() << "the core validation layer is not installed (openxr-layer-corevalidation)";
    }
    if (display.name().empty()) GTEST_SKIP() << "no X server for GLX (Xvfb is not installed)";
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("XR_ENABLE_API_LAYERS", "XR_APILAYER_LUNARG_core_validation", 1);
    setenv("XR_CORE_VALIDATION_FILE_NAME", findings.c_str(), 1);
  }
  std::string validationFindings() const {
    std::ifstream in(findings);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  VirtualDisplay display;
  fs::path findings = fs::temp_directory_path() / ("fernway-validation-" + std::to_string(getpid()) + ".txt");
  void TearDown() override {
    fs::remove(findings);
    MonadoRun::TearDown();
  }
};

TEST_F(ValidatedMonadoRun, OnTheGlxBindingATriggerPullLoadsTheWorldWithNoValidationError) {
  const DeviceState pointing = menuPointing();
  const Outcome r = run(steps(R"(steps:
  - {at: 1.0, hold: PrimaryIndexTrigger, for: 0.4}
)"),
                        {"--xr-binding", "glx", "--seconds", "6"}, kLoaded, &pointing);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("The headset draws through GLX"));
  EXPECT_THAT(r.out, HasSubstr("The eyes' depth goes to the headset with their colour"));
  EXPECT_THAT(r.out, HasSubstr("scenes Menu -> Meadow"));
  EXPECT_EQ(validationFindings(), "");
}

// The layer's own limit, and the proof that it runs here: it does not know the EGL binding.
TEST_F(ValidatedMonadoRun, TheLayerRejectsTheEglBindingItDoesNotKnow) {
  const Outcome r = run({}, {"--xr-binding", "egl", "--seconds", "1"}, kLoaded);
  EXPECT_EQ(r.status, 4);
  EXPECT_THAT(r.err, HasSubstr("XR_ERROR_VALIDATION_FAILURE"));
  EXPECT_THAT(validationFindings(), HasSubstr("VUID-XrSessionCreateInfo-next-next"));
}

// The remote driver's right hand tracked (it replaces the controller), open but for the
// fingers `closed` says are curled at a moment.
HandsAt rightHand(std::function<testing::RemoteHand(double)> closed) {
  return [closed = std::move(closed)](double now) {
    testing::RemoteHands hands;
    hands[1] = closed(now);
    hands[1].tracked = true;
    return hands;
  };
}

// Thumb and index fully curled is where the driver's simulated tips meet (12 mm apart; at 0.75
// each they are still 29 mm apart), with the other fingers open.
TEST_F(MonadoRun, APinchOnTheRemoteHandPressesAWorldButton) {
  // The ray starts at the pinch point, which the driver's hand has 4 cm left, 3 cm down and 9 cm
  // ahead of its controller's pose (pointing as the tour's hand does): the hand is held back by
  // as much, so that the pinch aims where the tour's controller did.
  DeviceState pointing = menuPointing();
  pointing.controllers[1].position -= Vec3(-0.042f, -0.032f, 0.086f);
  const Outcome r = run({}, {"--seconds", "7"}, kLoaded, &pointing, -1.0, rightHand([](double now) {
                          testing::RemoteHand pinch;
                          if (now >= 1.0 && now < 1.6) pinch.thumb = pinch.index = 1.0f;
                          return pinch;
                        }));
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("Button 'Panel/Canvas/MeadowButton' clicked"));
  EXPECT_THAT(r.out, HasSubstr("scenes Menu -> Meadow"));
}

TEST_F(MonadoRun, AClosedRemoteHandPicksUpAStone) {
  const Outcome r = run(steps(R"(steps:
  - {at: 0.0, hand: right, position: [0.3, -0.02, 0.6], rotation: [0, 0, 0]}
)"),
                        {"--scene", "ForestLake", "--seconds", "6"}, kFadedIn, nullptr, -1.0, rightHand([](double now) {
                          testing::RemoteHand fist;
                          if (now >= 1.0) fist.thumb = fist.index = fist.middle = fist.ring = fist.little = 1.0f;
                          return fist;
                        }));
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("GrabE 'PlayerRig/TrackingSpace/RightHandAnchor/Stone'"));
}

// The teleport without a controller: the palm turned up, a pinch aims the arc, opening it jumps.
TEST_F(MonadoRun, APalmUpPinchOfTheRemoteHandAimsAndJumps) {
  const Outcome r = run(steps(R"(steps:
  - at: 0.0
    head: {position: [0, 1.6, 0], rotation: [35, 0, 0]}
  - {at: 0.0, hand: right, position: [0.2, 1.1, 0.2], rotation: [6, 0, 180]}
)"),
                        {"--scene", "Meadow", "--seconds", "6"}, kFadedIn, nullptr, -1.0, rightHand([](double now) {
                          testing::RemoteHand pinch;
                          if (now >= 1.0 && now < 2.0) pinch.thumb = pinch.index = 1.0f;
                          return pinch;
                        }));
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const std::size_t arrived = r.out.find(kFadedIn);
  ASSERT_NE(arrived, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("fade started", arrived), std::string::npos) << r.out;
}

// A shipped input script's steps, its first `later` seconds after the world's fade-in (its own
// times count from the world's load), played `slower` times slower: a headset's frames come when
// the runtime and the machine allow, and a press must span two of them to be seen.
std::vector<ScriptStep> shippedScript(const std::string& name, double slower = 1.0, double later = 0.5) {
  YAML::Node document = YAML::LoadFile(FERNWAY_SOURCE_DIR "/content/scripts/" + name);
  for (YAML::Node step : document["steps"]) {
    for (const char* key : {"at", "for"}) {
      if (step[key]) step[key] = step[key].as<double>() * slower;
    }
  }
  std::vector<ScriptStep> script;
  ContentProblems problems;
  EXPECT_TRUE(readInputScript(document, name, eHMD::Rift, script, problems)) << problems.message();
  const double first = script.empty() ? 0.0 : script.front().at;
  for (ScriptStep& step : script) step.at += later - first;
  return script;
}

TEST_F(MonadoRun, BOpensThePausePanelAndTheMusicVolumeSetThereIsKept) {
  // Its presses last a tenth of a second.
  const Outcome r = run(shippedScript("pause-music.yaml", 3.0), {"--scene", "Meadow", "--seconds", "20"}, kFadedIn);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("scenes Meadow -> Menu"));
  Log log;
  auto store = openSqliteStore(home / "fernway" / "preferences.db", log);
  ASSERT_TRUE(store) << store.error();
  Preferences kept(std::move(store.value()));
  EXPECT_NEAR(kept.getFloat("music-volume", -1.0f), 0.25f, 0.01f);
}

TEST_F(MonadoRun, HoldingOneAimsTheArcAndReleasingItJumps) {
  const Outcome r = run(shippedScript("meadow-teleport.yaml"), {"--scene", "Meadow", "--seconds", "8"}, kFadedIn);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // The jump is made behind a fade of its own, after the world's fade-in.
  const std::size_t arrived = r.out.find(kFadedIn);
  ASSERT_NE(arrived, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("fade started", arrived), std::string::npos) << r.out;
}

TEST_F(MonadoRun, AStonePickedUpAndSwungFliesOnWhenLetGo) {
  const Outcome r = run(shippedScript("throw-stone.yaml"), {"--scene", "ForestLake", "--seconds", "8"}, kFadedIn);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("GrabE 'PlayerRig/TrackingSpace/RightHandAnchor/Stone'"));
  const std::regex drop(
      R"(DropE 'Stone' at \(([-\d.]+), ([-\d.]+), ([-\d.]+)\) moving \(([-\d.]+), ([-\d.]+), ([-\d.]+)\))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, drop)) << r.out;
  // Thrown forward and up, away from the player.
  EXPECT_GT(std::stof(m[6].str()), 1.0f) << m[0];
  EXPECT_GT(std::stof(m[5].str()), 0.0f) << m[0];
}

// The headset guide's command on Monado: a short run whose --stats say what the headset saw.
TEST_F(MonadoRun, TheGuidesCommandSaysWhatTheHeadsetSaw) {
  const Outcome r = run({}, {"--seconds", "3", "--stats"}, kLoaded);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::ContainsRegex("stats: headset: display period 50.0 ms, [0-9]+ of [0-9]+ frames late, "
                                              "eye images [0-9]+x[0-9]+ drawn at [0-9.]+"));
}

TEST_F(MonadoRun, AnInterruptEndsTheSessionCleanly) {
  const Outcome r = run({}, {"--seconds", "30"}, kLoaded, nullptr, 2.0);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("fernway: interrupted at"));
  EXPECT_THAT(r.out, HasSubstr("scenes Menu"));
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace fernway
