// The first start's comfort choice in the menu: offered only to a start a person drives (or with
// --first-run), answered with the ray, stored once, and never asked again.
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "platform/core/log.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/services/preferences.hpp"
#include "shell/first_run.hpp"
#include "shipped_run.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the shipped menu with a script of four clicks, with and without the offer. The FirstRun
// object is in the scene either way, so choice() can be asked in both cases, but only once
// startMenu() has loaded the menu.
class FirstRunTest : public ShippedRunTest {
 protected:
  FirstRunTest() : ShippedRunTest(2) {}
  FirstRunChoice& choice() { return *engine().scene().findPath("FirstRun")->getComponent<FirstRunChoice>(); }
  SceneObject& worlds() { return *engine().scene().findPath("Panel"); }
  Preferences& prefs() { return engine().system<Preferences>(); }
  // The menu, offered the choice (as the program does for a person's start) or not.
  void startMenu(bool offered) {
    // A failed start returns here, before anything is offered. ASSERT_TRUE needs a function that
    // returns void, which is why the helper reports nothing itself.
    ASSERT_TRUE(startWithText("Menu", kScript));
    if (offered) FirstRunChoice::offerIn(engine().scene());
  }

  // Seated, smooth, high, Begin, as content/scripts/first-run.yaml.
  static constexpr const char* kScript = R"(steps:
  - {at: 0.0, head: {position: [0, 1.6, 0], rotation: [0, 0, 0]}}
  - {at: 0.5, hand: right, position: [0.2, 1.1, 0.2], aim: [0.23, 1.4, 1.95]}
  - {at: 0.7, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 1.0, hand: right, position: [0.2, 1.1, 0.2], aim: [0.23, 1.29, 1.95]}
  - {at: 1.2, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 1.5, hand: right, position: [0.2, 1.1, 0.2], aim: [0.28, 1.18, 1.95]}
  - {at: 1.7, hold: PrimaryIndexTrigger, for: 0.1}
  - {at: 2.0, hand: right, position: [0.2, 1.1, 0.2], aim: [0, 1.05, 1.95]}
  - {at: 2.2, hold: PrimaryIndexTrigger, for: 0.1}
)";
};

TEST_F(FirstRunTest, OfferedOnAnEmptyStoreItStandsInPlaceOfTheWorldsUntilBeginStoresTheAnswersOnce) {
  startMenu(true);
  runUntil(0.1);
  EXPECT_TRUE(choice().showing());
  EXPECT_FALSE(worlds().activeSelf());
  // Standing, snap turning and a low vignette are chosen until the person chooses otherwise.
  EXPECT_FALSE(choice().seated());
  // Snap turning is the false case, and the vignette is a level: 1 is low and 2 is high.
  EXPECT_FALSE(choice().smoothTurning());
  EXPECT_EQ(choice().vignette(), 1);

  // The first three clicks start at 0.7, 1.2 and 1.7 s and last 0.1 s each, so all are done by 2.1
  // s, while Begin is not pressed before 2.2 s.
  runUntil(2.1);
  EXPECT_TRUE(choice().seated());
  EXPECT_TRUE(choice().smoothTurning());
  EXPECT_EQ(choice().vignette(), 2);
  EXPECT_FALSE(prefs().hasKey(FirstRunChoice::kDonePref)) << "nothing is stored before Begin";
  EXPECT_FALSE(prefs().hasKey(FirstRunChoice::kSeatedPref));

  // Begin is held from 2.2 to 2.3 s, so by now the answers are stored and the worlds are back.
  runUntil(2.5);
  EXPECT_FALSE(choice().showing());
  EXPECT_TRUE(worlds().activeSelf());
  EXPECT_EQ(prefs().getInt(FirstRunChoice::kSeatedPref), 1);
  EXPECT_EQ(prefs().getString(FirstRunChoice::kTurnModePref), "smooth");
  EXPECT_EQ(prefs().getString(FirstRunChoice::kVignettePref), "high");
  EXPECT_EQ(prefs().getInt(FirstRunChoice::kDonePref), 1);
  EXPECT_EQ(engine().log().count(LogLevel::Error), 0u);
}

// Traces what counts as a first start: an empty store and session 1 do, while session 2 or any
// setting left beside session 1 does not.
TEST_F(FirstRunTest, OnlyTheVeryFirstStartIsAsked) {
  Preferences& store = prefs();
  EXPECT_TRUE(FirstRunChoice::veryFirstStart(store));
  store.setInt("analytics.session", 1);
  EXPECT_TRUE(FirstRunChoice::veryFirstStart(store)) << "this run's session, counted as the store opened";
  store.setInt("analytics.session", 2);
  EXPECT_FALSE(FirstRunChoice::veryFirstStart(store)) << "a second session, though the first left no setting";
  // Back to session 1, so that the volume alone decides the next answer.
  store.setInt("analytics.session", 1);
  store.setFloat("music-volume", 0.25f);
  EXPECT_FALSE(FirstRunChoice::veryFirstStart(store)) << "an earlier run left a setting";
}

TEST_F(FirstRunTest, AnsweredBeforeItIsNotAskedAgain) {
  // Stored before the menu starts, so the offer already finds the question answered.
  prefs().setInt(FirstRunChoice::kDonePref, 1);
  prefs().setString(FirstRunChoice::kTurnModePref, "snap");
  startMenu(true);
  // The whole script still plays. Its second click lands where smooth turning would be, so a
  // button that was hidden but still live would change "snap" to "smooth".
  runUntil(2.5);
  EXPECT_FALSE(choice().showing());
  EXPECT_TRUE(worlds().activeSelf());
  EXPECT_EQ(prefs().getString(FirstRunChoice::kTurnModePref), "snap") << "the clicks met no hidden button";
}

TEST_F(FirstRunTest, NotOfferedTheMenuIsAsItWas) {
  startMenu(false);
  // The clicks play here too, and must store no answer.
  runUntil(2.5);
  EXPECT_FALSE(choice().showing());
  EXPECT_TRUE(worlds().activeSelf());
  EXPECT_FALSE(prefs().hasKey(FirstRunChoice::kDonePref));
}

// Runs the whole program in this process, checks its exit code and returns its standard output;
// the error output is shown if the code is not the expected one.
std::string runProgram(std::vector<std::string> args, int expected = 0) {
  // The name comes first, as in a real argv. It must go in before the pointers are taken, since
  // inserting moves the strings.
  args.insert(args.begin(), "fernway");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  EXPECT_EQ(runFernway(static_cast<int>(argv.size()), argv.data(), out, err), expected) << err.str();
  return out.str();
}

TEST(FirstRunProgram, TheTourSkipsItUnlessAskedAndAKeptAnswerLetsTheNextTourThrough) {
  // The process id keeps test processes running at the same time out of each other's profile.
  const fs::path profile = fs::temp_directory_path() / ("fernway-first-run-" + std::to_string(getpid()));
  fs::remove_all(profile);
  // The built-in tour, as before: no choice is offered, the meadow is reached.
  EXPECT_THAT(runProgram({"--headless", "--seed", "7", "--profile", profile.string()}),
              HasSubstr("scenes Menu -> Meadow"));

  // The tour left its own preferences behind; without a fresh profile the next run would not be a
  // first start.
  fs::remove_all(profile);
  const std::string answered =
      runProgram({"--headless", "--first-run", "--script", FERNWAY_SOURCE_DIR "/content/scripts/first-run.yaml",
                  "--profile", profile.string()});
  EXPECT_THAT(answered, HasSubstr("First run: seated, smooth turning, vignette high"));
  {
    // The scope closes the store before the next run opens the same database.
    Log log;
    auto store = openSqliteStore(profile / "preferences.db", log);
    ASSERT_TRUE(store);
    Preferences kept(std::move(store.value()));
    // The keys are written out instead of using the constants, so renaming one, which would orphan
    // answers already stored, fails here.
    EXPECT_EQ(kept.getInt("seated"), 1);
    EXPECT_EQ(kept.getString("turn-mode"), "smooth");
    EXPECT_EQ(kept.getString("vignette"), "high");
    EXPECT_EQ(kept.getInt("first-run-done"), 1);
  }
  // Asked for again, it is not offered: the tour reaches its world.
  const std::string next = runProgram({"--headless", "--first-run", "--seed", "7", "--profile", profile.string()});
  EXPECT_THAT(next, HasSubstr("scenes Menu -> Meadow"));
  // The flag is given again, but the stored answer wins over it.
  EXPECT_THAT(next, Not(HasSubstr("First run:")));
  fs::remove_all(profile);
}

}  // namespace
}  // namespace fernway::testing
