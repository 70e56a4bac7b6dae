// fernway killed with SIGKILL at random moments of a run that changes the preferences: the store
// always reopens undamaged and holds only values the run wrote.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/log.hpp"
#include "platform/services/preferences.hpp"

namespace fernway {
namespace {

namespace fs = std::filesystem;

TEST(KillTest, TheStoreSurvivesFernwayKilledAtAnyMomentOfARun) {
  const fs::path root = fs::temp_directory_path() / ("fernway-kill-" + std::to_string(getpid()));
  fs::remove_all(root);
  const std::string config = (root / "config").string(), state = (root / "state").string();
  const std::string script = std::string(FERNWAY_SOURCE_DIR) + "/content/scripts/pause-music.yaml";
  std::mt19937 random(7);
  constexpr int kTrials = 20;
  int withVolume = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("XDG_STATE_HOME", state.c_str(), 1);
      setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
      if (!freopen((root / "timeline.txt").c_str(), "w", stdout)) _exit(126);
      execl(FERNWAY_EXE, FERNWAY_EXE, "--headless", "--scene", "Meadow", "--script", script.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // From the moment the world has loaded (content loading, which makes the music, can take
    // seconds in the sanitizer build and writes nothing) to well past the slider's move.
    const auto loaded = [&] {
      std::ifstream in(root / "timeline.txt");
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      return text.find("'Meadow' loaded") != std::string::npos;
    };
    for (int wait = 0; wait < 600 && !loaded(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 2500));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);

    Log log;
    std::vector<std::string> errors;
    log.addSink([&](const LogEntry& e) { errors.push_back(e.message); });
    auto store = openSqliteStore(root / "config" / "fernway" / "preferences.db", log);
    ASSERT_TRUE(store) << "trial " << trial << ": " << store.error();
    ASSERT_TRUE(errors.empty()) << "trial " << trial << ": " << errors.front();
    const Preferences prefs(std::move(store.value()));
    if (prefs.hasKey("Movement")) {
      EXPECT_EQ(prefs.getString("Movement"), "Right") << "trial " << trial;
    }
    if (prefs.hasKey("music-volume")) {
      const float v = prefs.getFloat("music-volume", -1.0f);
      EXPECT_TRUE(v == 0.3f || std::abs(v - 0.25f) < 0.01f) << "trial " << trial << ": " << v;
      withVolume += std::abs(v - 0.25f) < 0.01f;
    }
  }
  // Runs that lived past the slider kept what it set.
  EXPECT_GT(withVolume, 0);
  fs::remove_all(root);
}

}  // namespace
}  // namespace fernway
