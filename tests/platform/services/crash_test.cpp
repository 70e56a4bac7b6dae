// The preference store keeps every committed frame through a kill -9 at any moment: a writer
// process is killed at random points, and the store is reopened after each kill.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/services/preferences.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;

struct Writer {
  pid_t pid = -1;
  int out = -1;  // the read end of the writer's stdout
  std::string received;

  // The last frame the writer reported as committed; -1 when none.
  long lastReported() const {
    const auto end = received.rfind('\n');
    if (end == std::string::npos) return -1;
    const auto begin = received.rfind('\n', end - 1);
    return std::stol(received.substr(begin == std::string::npos ? 0 : begin + 1, end));
  }
  long reports() const { return static_cast<long>(std::count(received.begin(), received.end(), '\n')); }
  // Reads what is there without waiting; false at the end of the pipe.
  bool poll() {
    char buffer[4096];
    const ssize_t n = read(out, buffer, sizeof buffer);
    if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    return n != 0;
  }
};

Writer startWriter(const fs::path& store) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl(PREFERENCES_WRITER, PREFERENCES_WRITER, store.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  return {pid, pipeEnds[0], {}};
}

TEST(PreferenceCrashTest, EveryCommittedFrameSurvivesAKillAtAnyMoment) {
  const fs::path dir = fs::temp_directory_path() / ("fernway-crash-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "preferences.db";
  std::mt19937 random(20261224);
  constexpr int kTrials = 200;
  long stored = 0;  // the frame found in the store after the last kill
  int killedWhileWriting = 0;

  for (int trial = 0; trial < kTrials; ++trial) {
    Writer writer = startWriter(file);
    // Most kills land among the frames; one in eight during start-up and opening.
    const bool early = random() % 8 == 0;
    const long frames = early ? 0 : static_cast<long>(random() % 40) + 1;
    const auto extra = std::chrono::microseconds(random() % 3000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (writer.reports() < frames && std::chrono::steady_clock::now() < deadline && writer.poll()) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    std::this_thread::sleep_for(extra);
    kill(writer.pid, SIGKILL);
    int status = 0;
    waitpid(writer.pid, &status, 0);
    while (writer.poll()) {
    }
    close(writer.out);
    ASSERT_TRUE(WIFSIGNALED(status)) << "trial " << trial << ": the writer ended by itself, status " << status;
    if (writer.reports() > 0) ++killedWhileWriting;

    Log log;
    std::vector<std::string> errors;
    log.addSink([&](const LogEntry& e) { errors.push_back(e.message); });
    auto store = openSqliteStore(file, log);
    ASSERT_TRUE(store) << "trial " << trial << ": " << store.error();
    ASSERT_TRUE(errors.empty()) << "trial " << trial << ": " << errors.front();
    const Preferences reopened(std::move(store.value()));
    const long found = reopened.getInt("difficulty", 0);
    const long reported = std::max(writer.lastReported(), stored);
    // Everything reported is kept; at most the frame in progress (committed but not yet
    // reported) is more.
    ASSERT_GE(found, reported) << "trial " << trial;
    ASSERT_LE(found, reported + 1) << "trial " << trial;
    // A frame's writes are all there or none is.
    if (found > 0) {
      ASSERT_EQ(reopened.getFloat("music-volume", -1.0f), static_cast<float>(found)) << "trial " << trial;
      ASSERT_EQ(reopened.getString("Movement"), std::to_string(found)) << "trial " << trial;
    }
    stored = found;
  }
  EXPECT_GT(killedWhileWriting, kTrials / 2) << "most kills should land while frames are being written";
  EXPECT_GT(stored, 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace fernway::testing
