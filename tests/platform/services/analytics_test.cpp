/*
 * Checks how analytics events are built, turned into JSON and written to a file. An event is
 * either started, given parameters and ended, or sent in one call; both ways put it in the sent()
 * list. Once a file is set, flush() writes the events out as one JSON line each and leaves that
 * list empty.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"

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
  // A large lower bound, so a time counted from program start would fail.
  EXPECT_GT(a.sent()[0].time, 1.6e9);
}

TEST(AnalyticsTest, JsonLinesEscapeNamesAndHaveNoNonNumbers) {
  // JSON has no NaN, so it must come out as null, and the line break must be escaped or it would
  // split the record over two lines.
  AnalyticsEvent e{"Orb \"big\"\n", {{"TimeSpent", 15.5f}, {"bad", std::nanf("")}}, 1766553600.125, 4};
  EXPECT_EQ(toJsonLine(e),
            R"({"event":"Orb \"big\"\u000a","parameters":{"TimeSpent":15.5,"bad":null},"time":1766553600.125,)"
            R"("session":4})");
}

TEST(AnalyticsTest, AppendsToTheFileWithASessionCountedInThePreferences) {
  // The process id keeps test runs at the same time apart; removing the directory first clears
  // what an earlier process with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("fernway-analytics-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path file = dir / "analytics.jsonl";
  // Lives outside the loop, so the session count goes on from 1 to 2 while each run has a new
  // Analytics, as after a restart.
  Preferences preferences;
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
  // Two runs of two events: fewer lines would mean that the second run overwrote the first.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_THAT(lines[0],
              MatchesRegex(R"(\{"event":"TLevel2","parameters":\{"TimeSpent":0\},"time":[0-9.]+,"session":1\})"));
  EXPECT_THAT(lines[1], MatchesRegex(R"(\{"event":"Orb Seed","parameters":\{\},"time":[0-9.]+,"session":1\})"));
  EXPECT_THAT(lines[2], MatchesRegex(R"(\{"event":"TLevel2",.*"session":2\})"));
  EXPECT_THAT(lines[3], MatchesRegex(R"(\{"event":"Orb Seed",.*"session":2\})"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace fernway::testing
