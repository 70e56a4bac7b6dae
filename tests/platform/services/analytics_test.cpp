/*
 * Checks how usage events are gathered, turned into JSON lines and written to a file that may
 * refuse them. Without a file the events stay in sent(); with one, flush() hands them on and
 * sent() is empty afterwards. The fixture's tests install Analytics in the engine, cap the file's
 * size or make writing fail through the process's file size limit, and read the lines back. Where
 * they expect a log message they run a frame for it. Each works in a directory of its own, named
 * after the process and the test.
 */
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>

#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using ::testing::Pair;

TEST(AnalyticsTest, EventsAreBuiltInStepsOrSentAtOnce) {
  Analytics a;
  a.addParameter("ignored", 1.0f);  // no event started
  a.startEvent("Level3");
  a.addParameter("TimeSpent", 15.0f);
  a.endEvent();
  a.endEvent();  // nothing started: nothing sent
  a.sendEvent("Orb Seed");
  a.startEvent("Level4");  // built in the same place as the first: none of its parameters
  a.endEvent();
  ASSERT_EQ(a.sent().size(), 3u);
  EXPECT_EQ(a.sent()[0].name, "Level3");
  EXPECT_THAT(a.sent()[0].parameters, ElementsAre(Pair("TimeSpent", 15.0f)));
  EXPECT_EQ(a.sent()[1].name, "Orb Seed");
  EXPECT_TRUE(a.sent()[1].parameters.empty());
  EXPECT_EQ(a.sent()[2].name, "Level4");
  EXPECT_TRUE(a.sent()[2].parameters.empty());
  // Only a lower bound can be checked, since the time comes from a running clock; one that counts
  // from start-up would fall far short of it.
  EXPECT_GT(a.sent()[0].time, 1.6e9);
}

TEST(AnalyticsTest, JsonLinesEscapeNamesAndHaveNoNonNumbers) {
  // 15.5 and .125 are exact in binary, so the expected text has no rounding digits. JSON has no
  // NaN, hence the null.
  AnalyticsEvent e{"Orb \"big\"\n", {{"TimeSpent", 15.5f}, {"bad", std::nanf("")}}, 1766553600.125, 4};
  EXPECT_EQ(toJsonLine(e),
            R"({"event":"Orb \"big\"\u000a","parameters":{"TimeSpent":15.5,"bad":null},"time":1766553600.125,)"
            R"("session":4})");
}

TEST(AnalyticsTest, AppendsToTheFileWithASessionCountedInThePreferences) {
  const fs::path dir = fs::temp_directory_path() / ("fernway-analytics-" + std::to_string(getpid()));
  // The directory is not made again here, so writeTo() has to create it.
  fs::remove_all(dir);
  const fs::path file = dir / "analytics.jsonl";
  Preferences preferences;
  // Each turn stands for one run of the program: a new Analytics with the same file and
  // preferences, so the session goes from 1 to 2 and the second run appends to the first one's
  // lines.
  for (int run = 1; run <= 2; ++run) {
    Analytics a;
    ASSERT_TRUE(a.writeTo(file, preferences));
    EXPECT_EQ(a.session(), run);
    // Several events before the writer takes them: each its own line, in order.
    a.startEvent("TLevel2");
    a.addParameter("TimeSpent", 0.0f);
    a.endEvent();
    a.sendEvent("Orb Seed");
    a.flush();
    EXPECT_TRUE(a.sent().empty());
  }
  EXPECT_EQ(preferences.getInt(Analytics::kSessionKey), 2);
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_THAT(lines[0],
              MatchesRegex(R"(\{"event":"TLevel2","parameters":\{"TimeSpent":0\},"time":[0-9.]+,"session":1\})"));
  EXPECT_THAT(lines[1], MatchesRegex(R"(\{"event":"Orb Seed","parameters":\{\},"time":[0-9.]+,"session":1\})"));
  EXPECT_THAT(lines[2], MatchesRegex(R"(\{"event":"TLevel2",.*"session":2\})"));
  EXPECT_THAT(lines[3], MatchesRegex(R"(\{"event":"Orb Seed",.*"session":2\})"));
  fs::remove_all(dir);
}

// A file that cannot be opened gives no lines rather than an error.
std::vector<std::string> readLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class AnalyticsFileTest : public EngineFixture {
 protected:
  fs::path dir = fs::temp_directory_path() / ("fernway-analytics-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path file = dir / "analytics.jsonl";
  Preferences preferences;

  AnalyticsFileTest() { fs::remove_all(dir); }
  ~AnalyticsFileTest() override { fs::remove_all(dir); }

  // The writer's lines, once there are `count` of them (it retries on its own thread).
  std::vector<std::string> awaitLines(std::size_t count) {
    // Bounds the wait: after 10 seconds whatever is there is returned, so callers check the size
    // before they index the lines.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto lines = readLines(file);
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      lines = readLines(file);
    }
    return lines;
  }
};

// No file this process writes may grow, as on a full disk, while it lives.
class FullDisk {
 public:
  FullDisk() {
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error instead, so this has to come before the limit is set.
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    // Only the soft limit goes to 0. The hard one is kept, because an unprivileged process can
    // raise its soft limit again only up to that, which lift() needs.
    limited.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FullDisk() { lift(); }
  void lift() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(AnalyticsFileTest, OnAFullDiskEventsWaitInMemoryAndAreWrittenWhenTheyCanBe) {
  Analytics& a = engine.install<Analytics>();
  AnalyticsLimits limits;
  limits.retryEvery = std::chrono::milliseconds(5);
  ASSERT_TRUE(a.writeTo(file, preferences, limits));
  a.sendEvent("Orb Before");
  a.flush();
  {
    ExpectLog said(engine, LogLevel::Error, "Usage events cannot be written to '" + file.string() + "'");
    FullDisk full;
    // Five failed writes in a row, yet the error is logged once, and the file keeps just the line
    // written before the disk was full.
    for (int i = 0; i < 5; ++i) {
      a.sendEvent("Orb " + std::to_string(i));
      a.flush();
      runFrames(1);
    }
    EXPECT_EQ(said.matched(), 1u) << "said once";
    EXPECT_EQ(readLines(file).size(), 1u);
  }
  ExpectLog again(engine, LogLevel::Info, "Usage events are written to '" + file.string() + "' again");
  const auto lines = awaitLines(6);
  runFrames(1);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_THAT(lines[0], ::testing::HasSubstr("\"Orb Before\""));
  for (int i = 0; i < 5; ++i) EXPECT_THAT(lines[i + 1], ::testing::HasSubstr("\"Orb " + std::to_string(i) + "\""));
  EXPECT_EQ(a.dropped(), 0);
}

TEST_F(AnalyticsFileTest, WhatWaitsInMemoryIsBoundedTheOldestGoingFirst) {
  Analytics& a = engine.install<Analytics>();
  AnalyticsLimits limits;
  limits.retryEvery = std::chrono::milliseconds(5);
  limits.waitingBytes = 1000;  // about a dozen events
  ASSERT_TRUE(a.writeTo(file, preferences, limits));
  {
    ExpectLog said(engine, LogLevel::Error, "Usage events cannot be written");
    FullDisk full;
    for (int i = 0; i < 100; ++i) {
      a.sendEvent("Orb " + std::to_string(i));
      a.flush();
    }
    runFrames(1);
  }
  // An event is either written or counted here, so the file ends up with 100 - dropped lines.
  const std::int64_t dropped = a.dropped();
  EXPECT_GT(dropped, 50);
  const auto lines = awaitLines(static_cast<std::size_t>(100 - dropped));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(100 - dropped));
  std::size_t bytes = 0;
  // The + 1 is the newline that getline() took off.
  for (const std::string& line : lines) bytes += line.size() + 1;
  // The writer's and the sender's share of the bound.
  EXPECT_LE(bytes, 2000u + lines.front().size() + 1);
  EXPECT_THAT(lines.back(), ::testing::HasSubstr("\"Orb 99\"")) << "the newest events are kept";
  ExpectLog again(engine, LogLevel::Info, "could not be kept");
  runFrames(1);
}

TEST_F(AnalyticsFileTest, TheFileIsRotatedAtItsSizeAndTheOldestFilesRemoved) {
  Analytics& a = engine.install<Analytics>();
  AnalyticsLimits limits;
  // 40 events of at least 60 bytes make 2400 or more, while three files of 400 bytes hold 1200, so
  // the oldest must be gone by the end.
  limits.fileBytes = 400;
  limits.keptFiles = 2;
  ASSERT_TRUE(a.writeTo(file, preferences, limits));
  for (int i = 0; i < 40; ++i) {
    a.sendEvent("Orb " + std::to_string(i));
    a.flush();
  }
  fs::path first = file, second = file, third = file;
  // += extends the file name itself: "analytics.jsonl.1" is the file rotated last and ".2" the one
  // before it.
  first += ".1";
  second += ".2";
  third += ".3";
  ASSERT_TRUE(fs::exists(first));
  ASSERT_TRUE(fs::exists(second));
  EXPECT_FALSE(fs::exists(third)) << "older files are removed";
  std::vector<std::string> all;
  // Oldest file first, so `all` ends up in the order of sending.
  for (const fs::path& f : {second, first, file}) {
    EXPECT_LE(fs::file_size(f), 400u) << f;
    for (const std::string& line : readLines(f)) {
      EXPECT_THAT(line, MatchesRegex(R"(\{"event":"Orb [0-9]+",.*\})")) << "whole events in every file";
      all.push_back(line);
    }
  }
  ASSERT_FALSE(all.empty());
  EXPECT_THAT(all.back(), ::testing::HasSubstr("\"Orb 39\""));
  // The kept files follow on from one another.
  for (std::size_t i = 1; i < all.size(); ++i) {
    // With 12 lines kept, for example, all[1] must be Orb 40 - 12 + 1 = 29 and all[11] Orb 39. An
    // event lost between two files would break the run.
    EXPECT_THAT(all[i], ::testing::HasSubstr(fmt::format("\"Orb {}\"", 40 - all.size() + i)));
  }
}

}  // namespace
}  // namespace fernway::testing
