/*
 * Runs the application inside the test process through runFernway and judges it by its exit
 * status, its printed timeline and the files it leaves. run gathers both output streams into a
 * RunResult, whose timeOf finds when something was logged, and ContentCopy gives a test its own
 * copy of the content to damage. A global environment points the user's folders at a temporary one
 * that the tests share, so those that depend on stored preferences clear it first. Some tests
 * drive a FrameDriver themselves to look at scene objects, and others run the examples found in
 * the documentation.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/frame_driver.hpp"
#include "app/interrupt.hpp"
#include "app/tour.hpp"
#include "content/content.hpp"
#include "platform/core/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/renderers.hpp"
#include "platform/services/preferences.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"
#include "platform/xr/headset.hpp"
#include "shell/load_failure_notice.hpp"
#include "testing/case_name.hpp"

namespace fernway {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

// What one run left behind. The status starts at -1, which differs from the exit statuses the
// tests expect.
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
        // std::stod skips leading blanks and stops at the first character that cannot belong to a
        // number, so a line such as "  2.014  log  ..." yields 2.014.
        return std::stod(line);
      } catch (const std::exception&) {
        // The first line with the text decides: if it does not begin with a number, the answer is
        // empty and later lines are not tried.
        return std::nullopt;
      }
    }
    // Empty when no line has the text, so a test can use the result both as a time and as a yes or
    // no.
    return std::nullopt;
  }
};

// Runs keep their preferences and analytics in a folder of the tests, not the user's.
class UserFolders : public ::testing::Environment {
 public:
  // The variables are set in this very process, because run calls the application directly and
  // starts no child. The folder is cleared first, since an earlier process with the same id may
  // have left one behind.
  void SetUp() override {
    fs::remove_all(root);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root); }
  // The process id keeps test programs that run side by side from clearing each other's folder.
  // Tests within one process share it and see what earlier ones stored unless they remove it.
  static inline const fs::path root = fs::temp_directory_path() / ("fernway-app-user-" + std::to_string(getpid()));
};
// GoogleTest has to know the environment before RUN_ALL_TESTS, and initialising this variable sees
// to that. GoogleTest owns and deletes the object; the pointer itself is not read.
[[maybe_unused]] ::testing::Environment* const userFolders = ::testing::AddGlobalTestEnvironment(new UserFolders);

// Calls the application with args as its command line, with the program's name put in front as
// argv[0]. argv points into the strings of args, so it is filled after the insertion, which may
// move them, and args must stay unchanged until the call returns.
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
    // A parameterised test has slashes in its names, as in "Cases/BadScriptTest", and these would
    // be taken for folders in the path.
    std::replace(name.begin(), name.end(), '/', '_');
    // The process id keeps runs of the same test in other build folders apart.
    dir = fs::temp_directory_path() / fmt::format("{}-{}", name, ::getpid());
    // Copying onto files that exist is an error without an overwrite option, so what a broken-off
    // run left under the same name has to go first.
    fs::remove_all(dir);
    fs::copy(fs::path(FERNWAY_SOURCE_DIR) / "content", dir, fs::copy_options::recursive);
  }
  ~ContentCopy() override { fs::remove_all(dir); }

  // Replaces the whole file. The temporary stream is closed at the end of the statement, so a run
  // started next reads the complete text. The file's folder must be there already.
  void write(const std::string& relative, const std::string& text) { std::ofstream(dir / relative) << text; }
  // Changes the first occurrence of the text and leaves later ones. The assertion reports a text
  // that the shipped content no longer has; without it the copy would stay sound and the test
  // would lose its subject. A failed assertion returns from this helper, not from the test that
  // called it.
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
  // Asserted together before the values are read, since the comparisons below dereference each of
  // the six.
  ASSERT_TRUE(menu && click && fadeOut && world && fadeInStart && fadeInEnd) << r.out;
  EXPECT_EQ(*menu, 0.0);
  // The click and the fade belong to the same frame, so their printed times are equal and need no
  // tolerance.
  EXPECT_EQ(*fadeOut, *click);
  // The loader waits 2.0 s of game time; the load comes in the first frame past it.
  EXPECT_GE(*world - *fadeOut, 2.0 - 1e-6);
  // At 72 frames a second a frame lasts about 0.0139 s, so the world must come before 2.0139 s
  // have passed; the 1e-6 taken off the lower bound allows for the rounding of sums.
  EXPECT_LT(*world - *fadeOut, 2.0 + 1.0 / 72.0);
  EXPECT_EQ(*fadeInStart, *world);
  EXPECT_GE(*fadeInEnd - *world, 2.0 - 1e-6);
  // Here two frames of slack are allowed, up to about 2.0278 s, against one for the load above.
  EXPECT_LT(*fadeInEnd - *world, 2.0 + 2.0 / 72.0);
  EXPECT_THAT(r.out, HasSubstr("scenes Menu -> Meadow; 3 script steps; 0 warnings, 0 errors"));
  EXPECT_THAT(r.out, HasSubstr("tour: reached 'Meadow'"));
}

// Takes the display variables away for one run and puts them back, because later tests in this
// process may need them. A variable that was not set is not saved and stays unset.
TEST(TourTest, NoArgumentsWithoutADisplayPlaysTheTour) {
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    // Copied into a string: the pointer that getenv gives need not stay good once unsetenv has
    // removed the variable.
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
  const fs::path file = fs::temp_directory_path() / fmt::format("fernway-app-last-frame-{}.png", ::getpid());
  fs::remove(file);
  const RunResult r = run({"--headless", "--seed", "1", "--screenshot", file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // Where no OpenGL context can be made the run must still end with status 0, but the picture is
  // not looked for. The skip comes after the status check for that reason.
  if (r.out.find("No OpenGL context") != std::string::npos) GTEST_SKIP() << "no OpenGL context can be made here";
  EXPECT_THAT(r.out, HasSubstr("tour: reached 'Meadow'"));
  EXPECT_THAT(r.out, HasSubstr("Screenshot written to " + file.string()));
  // Rules out an empty file or a bare header; it does not judge what the picture shows.
  EXPECT_GT(fs::file_size(file), 1000u);
  fs::remove(file);
}

TEST(ScreenshotTest, SizeSetsThePicturesPixels) {
  const fs::path file = fs::temp_directory_path() / fmt::format("fernway-app-sized-{}.png", ::getpid());
  fs::remove(file);
  const RunResult r =
      run({"--headless", "--seed", "1", "--frames", "3", "--size", "320x180", "--screenshot", file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  if (r.out.find("No OpenGL context") != std::string::npos) GTEST_SKIP() << "no OpenGL context can be made here";
  std::ifstream in(file, std::ios::binary);
  // The first 24 bytes of a PNG are its 8-byte signature, the length and the type of the header
  // chunk with 4 bytes each, then the width at 16 and the height at 20.
  std::array<unsigned char, 24> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  // A file that is absent or shorter than 24 bytes leaves the stream failed, so both end here and
  // not in a comparison of zeros.
  ASSERT_TRUE(in) << "no PNG at " << file;
  // PNG numbers have the high byte first: 320 is stored as 0, 0, 1, 64, and 1 * 256 + 64 gives it
  // back.
  const auto bigEndian = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
  EXPECT_EQ(bigEndian(16), 320);  // the header chunk's width and height
  EXPECT_EQ(bigEndian(20), 180);
  fs::remove(file);
}

TEST(ScreenshotTest, ASeriesNeedsAPositiveNumberOfSeconds) {
  // "nan" is the subtle one: strtod reads it as a number, and a test such as value <= 0 is false
  // for it, so it has to be refused on purpose.
  for (const char* seconds : {"abc", "0", "-1", "nan"}) {
    const RunResult r = run({"--headless", "--screenshot-every", seconds, "shots"});
    EXPECT_EQ(r.status, 64) << seconds;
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
  // Finds the line of the changed key in the copy itself, so that the expected message stays right
  // when the shipped menu gains or loses lines. The loop ends at the matching line without
  // counting it: a key on the third line passes two lines and gives 1 + 2 = 3.
  int line = 1;
  for (std::string text; std::getline(in, text) && text.find("fadeTim:") == std::string::npos;) ++line;
  const RunResult r = run({"--headless", "--content", dir.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr(fmt::format("Scene 'Menu' couldn't be loaded: scenes/menu.yaml:{}: object 'Fade', field "
                                           "'ScreenFade.fadeTim': unknown key; did you mean 'fadeTime'?",
                                           line)));
  // The refusal has the word "loaded" in it as well, so this also shows that it goes to the error
  // stream and that the timeline reports no scene.
  EXPECT_THAT(r.out, Not(HasSubstr("loaded")));
}

TEST_F(ContentCopy, ABrokenWorldDuringPlayIsLoggedAndTheMenuStays) {
  // A list where a number belongs spoils the Meadow and leaves the menu readable. The run
  // therefore starts, and the failure comes when the tour's click asks for the world; 4.5 s leave
  // room for the 2 s wait and the fade back in.
  replaceIn("scenes/meadow.yaml", "fadeTime: 2.0", "fadeTime: [2]");
  const RunResult r = run({"--headless", "--content", dir.string(), "--seconds", "4.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("error   Scene 'Meadow' couldn't be loaded: scenes/meadow.yaml:"));
  EXPECT_THAT(r.out, HasSubstr("field 'VRFadeScript.fadeTime': expected a number, found a list"));
  EXPECT_THAT(r.out, HasSubstr("scenes Menu;"));
  // The user is not left in the dark: the menu fades back in as the load fails.
  const auto failed = r.timeOf("Scene 'Meadow' couldn't be loaded");
  // Needed before the comparison below: two empty optionals are equal, so a run that printed
  // neither line would otherwise pass.
  ASSERT_TRUE(failed);
  EXPECT_EQ(r.timeOf("screen fade-in started on 'Fade'"), failed);
  EXPECT_TRUE(r.timeOf("screen fade-in ended on 'Fade'")) << r.out;
}

// A card's picture that is gone or damaged is an error of the check that names the file; a run
// says it too, and its card still takes the user to the world.
TEST_F(ContentCopy, AMissingOrDamagedCardPictureIsReportedAndItsCardStillWorks) {
  // Two kinds of damage with a message each: one file is gone, the other is there but holds text
  // instead of an image.
  fs::remove(dir / "pictures/meadow.png");
  write("pictures/lake.png", "not a picture");
  const RunResult check = run({"--check", "--content", dir.string()});
  EXPECT_EQ(check.status, 2);
  EXPECT_THAT(check.err, HasSubstr("texture 'MeadowCard': the picture 'pictures/meadow.png' cannot be read"));
  EXPECT_THAT(check.err, HasSubstr("texture 'LakeCard': the picture 'pictures/lake.png' is not an image file"));
  EXPECT_THAT(check.out, HasSubstr("2 errors"));
  // The same damaged content is now played. The check above ends with status 2, while a run logs
  // the errors, goes on and ends with 0.
  const RunResult tour = run({"--headless", "--content", dir.string(), "--seed", "3"});
  EXPECT_EQ(tour.status, 0) << tour.err;
  EXPECT_THAT(tour.out, HasSubstr("error   texture 'MeadowCard'"));
  EXPECT_THAT(tour.out, HasSubstr("scenes Menu -> Meadow"));
}

// A broken scene list or assets file is reported, and the check still loads every scene it can.
TEST_F(ContentCopy, ACheckOfABrokenListStillChecksEveryReadableScene) {
  // The list carries two faults: an unknown key on its sixth line, in the entry of the Meadow, and
  // a Marsh whose file is not there. The entry of the menu is sound, so there is one scene left to
  // load.
  write("scenes.yaml",
        "scenes:\n  - name: Menu\n    file: scenes/menu.yaml\n  - name: Meadow\n    file: "
        "scenes/meadow.yaml\n    fiel: x\n  - name: Marsh\n    file: scenes/marsh.yaml\n");
  // A third fault in another file, a texture of size 0, shows that errors of the list do not keep
  // the assets from being read and reported in the same check.
  replaceIn("assets.yaml", "textures:", "textures:\n  - {name: Broken, pattern: noise, size: 0}");
  const RunResult r = run({"--check", "--content", dir.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("scenes.yaml:6: field 'scenes[1] (Meadow).fiel': unknown key"));
  EXPECT_THAT(r.err, HasSubstr("the file 'scenes/marsh.yaml' of scene 'Marsh' does not exist"));
  EXPECT_THAT(r.err, HasSubstr("field 'Broken.size'"));
  // The menu is read and checked: its world buttons lead to scenes the broken list lacks.
  EXPECT_THAT(r.out, HasSubstr("broken  Menu (build index 0)"));
  EXPECT_THAT(r.err, HasSubstr("is bound to LoadLevel1, whose scene 'Meadow' is not in the scene list"));
}

TEST_F(ContentCopy, ATourThatReachesNoWorldFails) {
  // The menu itself stays readable, so the run starts. The name is logged as an error of the menu,
  // and the load fails once the tour presses the button.
  replaceIn("scenes/menu.yaml", "SceneName1: Meadow", "SceneName1: Nowhere");
  const RunResult r = run({"--headless", "--content", dir.string()});
  // No length is given for this run, so it is judged by its tour, and a tour that reaches no world
  // ends with 1. The broken Meadow above is played for a set 4.5 s and ends with 0.
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out,
              HasSubstr("error   'Panel/Canvas/MeadowButton' (UiButton.onClick) is bound to LoadLevel1, whose scene "
                        "'Nowhere' is not in the scene list"));
  EXPECT_THAT(r.err, HasSubstr("the tour did not reach a world"));
  // Pressing it fades the menu back in instead of leaving the view black.
  const auto failed = r.timeOf("Scene 'Nowhere' couldn't be loaded: it is not in the scene list");
  // As above, both times could be empty and thus equal; the output is printed to show what the run
  // did instead.
  ASSERT_TRUE(failed) << r.out;
  EXPECT_EQ(r.timeOf("screen fade-in started on 'Fade'"), failed) << r.out;
  EXPECT_TRUE(r.timeOf("screen fade-in ended on 'Fade'")) << r.out;
}

TEST_F(ContentCopy, ACheckRefusesAWorldButtonBoundToASceneNotInTheList) {
  replaceIn("scenes/menu.yaml", "SceneName1: Meadow", "SceneName1: Nowhere");
  const RunResult r = run({"--check", "--content", dir.string()});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_THAT(r.err, HasSubstr("fernway: Menu: 'Panel/Canvas/MeadowButton' (UiButton.onClick) is bound to LoadLevel1, "
                               "whose scene 'Nowhere' is not in the scene list"));
  EXPECT_THAT(r.out, HasSubstr("broken  Menu (build index 0)"));
  EXPECT_THAT(r.out, HasSubstr("ok      Meadow (build index 1)"));
  // One scene is counted as broken though its file can be read, since the binding is an error of
  // the scene that holds the button. The line end in the expected text fixes the singular: "1
  // errors" would not match.
  EXPECT_THAT(r.out, HasSubstr("check: 6 scenes, 5 ok, 1 broken; 0 warnings, 1 error\n"));
}

// A teleport without its marker turns itself off: the check says so, and so does a run's summary.
TEST_F(ContentCopy, AMissingRequiredReferenceIsAWarningOfTheCheckAndOfTheRun) {
  // "~" is YAML's null: the key is still there, but it refers to nothing.
  replaceIn("scenes/meadow.yaml", "teleportPoint: PlayerRig/TeleportMarker", "teleportPoint: ~");
  const RunResult check = run({"--check", "--content", dir.string()});
  // A warning leaves the check's status at 0, and the scene still counts as ok in the lines below.
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_THAT(check.out,
              HasSubstr("warning Meadow: 'PlayerRig/Movement' (VROculusTeleport.teleportPoint): teleportPoint was not "
                        "assigned disabling"));
  EXPECT_THAT(check.out, HasSubstr("ok      Meadow (build index 1)"));
  EXPECT_THAT(check.out, HasSubstr("check: 6 scenes, 6 ok, 0 broken; 1 warning, 0 errors\n"));
  // Starts in the Meadow itself, so that three frames are enough for the component to say that it
  // turned itself off.
  const RunResult played = run({"--headless", "--content", dir.string(), "--scene", "Meadow", "--frames", "3"});
  EXPECT_EQ(played.status, 0) << played.err;
  EXPECT_THAT(played.out, HasSubstr("log     teleportPoint was not assigned disabling"));
  EXPECT_THAT(played.out, HasSubstr("; 1 warnings, 0 errors"));
}

TEST(OptionsTest, TheCheckPrintsItsReportAndNotTheTimelineOfTheScenesItLoads) {
  const RunResult r = run({"--check"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("check: 6 scenes, 6 ok, 0 broken; 0 warnings, 0 errors\n"));
  std::istringstream lines(r.out);
  // Goes through the output line by line: a single timeline line that slipped in from a scene load
  // begins with neither prefix and is printed as the failure.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.rfind("ok      ", 0) == 0 || line.rfind("check: ", 0) == 0) << line;
  }
}

// One command line with what it must lead to. The words EMPTY and FILE in args are replaced by the
// fixture's paths when the test runs; an empty says, out or absent is not checked.
struct CommandLine {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string says;         // on standard error, exactly once
  std::string out = "";     // on standard output
  std::string absent = "";  // on neither
};

class CommandLineTest : public ::testing::TestWithParam<CommandLine> {
 protected:
  // Made once before the first case and removed after the last one. The process id in both names
  // keeps them apart when cases run in several processes at once.
  static void SetUpTestSuite() {
    fs::create_directories(empty);
    std::ofstream(file) << "not a folder\n";
  }
  static void TearDownTestSuite() {
    fs::remove_all(empty);
    fs::remove(file);
  }
  static inline const fs::path empty = fs::temp_directory_path() / fmt::format("fernway-app-empty-{}", ::getpid());
  static inline const fs::path file = fs::temp_directory_path() / fmt::format("fernway-app-file-{}", ::getpid());
};

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". piece must not be empty.
std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST_P(CommandLineTest, ExitsWithItsStatusAndSaysWhyOnce) {
  const CommandLine& c = GetParam();
  std::vector<std::string> args;
  for (const std::string& a : c.args) {
    args.push_back(a == "EMPTY" ? empty.string() : a == "FILE" ? file.string() : a);
  }
  const RunResult r = run(args);
  EXPECT_EQ(r.status, c.status) << r.out << r.err;
  if (!c.says.empty()) {
    // Both streams are searched as one text, so a reason that is printed as an error and again in
    // the timeline counts twice and fails.
    EXPECT_EQ(occurrences(r.err + r.out, c.says), 1u) << r.out << r.err;
  }
  std::istringstream lines(r.err);
  // A line without the program's prefix fails even when the case expects status 0; an empty error
  // stream passes.
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("fernway: ", 0), 0u) << line;
  if (!c.out.empty()) {
    EXPECT_THAT(r.out, HasSubstr(c.out));
  }
  if (!c.absent.empty()) {
    EXPECT_THAT(r.out + r.err, Not(HasSubstr(c.absent)));
  }
}

// In this table 64 goes with a command line that makes no sense, 2 with content that cannot be
// used and 3 with a picture that cannot be made. The cases that forbid "loaded" show that the
// refusal comes before the first scene. The verbose case puts a debug line of a successful run
// into says, which works because both streams are searched, and the quiet case forbids the same
// subject without the option.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLine{"unknown_option", {"--headles"}, 64, "unknown option '--headles'; did you mean '--headless'?"},
        CommandLine{"unknown_option_with_value", {"--scenee=Meadow"}, 64, "did you mean '--scene'?"},
        CommandLine{"size_too_small",
                    {"--headless", "--size", "10x5"},
                    64,
                    "--size needs WIDTHxHEIGHT, each a whole number from 16 to 4096, not '10x5'"},
        CommandLine{"size_one_side", {"--headless", "--size", "640"}, 64, "--size needs WIDTHxHEIGHT"},
        CommandLine{"size_three_sides", {"--headless", "--size", "640x360x2"}, 64, "--size needs WIDTHxHEIGHT"},
        CommandLine{"size_too_large", {"--headless", "--size", "640x99999"}, 64, "--size needs WIDTHxHEIGHT"},
        CommandLine{"stray_argument", {"Meadow"}, 64, "unexpected argument 'Meadow'"},
        CommandLine{"version", {"--version"}, 0, "", "fernway " FERNWAY_VERSION "\n"},
        CommandLine{"markdown_alone", {"--markdown"}, 64, "--markdown requires --components"},
        CommandLine{"tour_outside_the_tours", {"--tour", "../x", "--headless"}, 64, "there is no tour '../x'"},
        CommandLine{"content_file", {"--content", "FILE", "--headless"}, 2, "is a file, not a folder"},
        CommandLine{"content_file_for_a_tour", {"--content", "FILE", "--tour", "lake"}, 2, "is a file, not a folder"},
        CommandLine{"empty_content", {"--content", "EMPTY", "--headless"}, 2, "has no scenes.yaml"},
        CommandLine{"scene_in_another_case",
                    {"--scene", "meadow", "--headless"},
                    64,
                    "there is no scene 'meadow' in the scene list; did you mean 'Meadow'? (the scenes: Menu, Meadow, "
                    "MovementLab, ForestLake, NightShore, MountainValley)",
                    "",
                    "loaded"},
        CommandLine{"screenshot_where_no_file_can_be",
                    {"--screenshot", "/proc/fernway-x.png", "--headless"},
                    3,
                    "--screenshot '/proc/fernway-x.png': no file can be made in the folder '/proc' (",
                    "",
                    "loaded"},
        CommandLine{"fps_out_of_range", {"--fps", "0"}, 64, "--fps: needs a whole number from 1 to 1000, not '0'"},
        CommandLine{"frames_not_whole", {"--frames", "2.5"}, 64, "needs a whole number of frames from 1 on, not '2.5'"},
        CommandLine{"seconds_negative",
                    {"--seconds", "-1"},
                    64,
                    "--seconds: needs a finite number of seconds above 0, not '-1'"},
        CommandLine{"xr_with_a_script",
                    {"--xr", "--script", FERNWAY_SOURCE_DIR "/content/scripts/plant-go.yaml"},
                    64,
                    "--script drives the simulated headset and cannot be used with --xr"},
        CommandLine{"quiet_first_lines", {"--headless", "--frames", "2"}, 0, "", "summary: 2 frames", "navigation"},
        CommandLine{"verbose_first_lines",
                    {"--headless", "--frames", "2", "--verbose"},
                    0,
                    "debug   No navigation mesh for scene 'Menu'"}),
    testing::byName);

TEST_F(ContentCopy, AScriptDrivesTheSimulatedControllers) {
  // The right hand is first aimed at the button, then the trigger is held from 0.5 to 0.75 s. The
  // last two steps use the left controller: a stick pushed forward, and two buttons joined with
  // "|" into one press, which the timeline prints as 0x3.
  write("walk.yaml", R"(steps:
  - {at: 0.25, hand: right, position: [0, 1, 0], aim: [-0.25, 1.62, 1.4]}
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
  // Four entries make five steps, because the hold counts as a press at 0.5 s and a release at
  // 0.75 s.
  EXPECT_THAT(r.out, HasSubstr("5 script steps"));
  // The click comes at 0.75 s and the world 2 s after it, at about 2.75 s; the run is over about a
  // second earlier.
  EXPECT_THAT(r.out, HasSubstr("scenes Menu;"));
}

TEST_F(ContentCopy, TheHeadStepReadsInFlowAndBlockStyle) {
  // The first step is written on one line in braces and the second over several indented lines.
  // Both notations mean the same to YAML, so both must arrive as head steps with their position
  // and rotation.
  write("head.yaml", R"(steps:
  - {at: 0.5, head: {position: [0, 1.6, 0], rotation: [0, 30, 0]}}
  - at: 1.0
    head:
      position: [0.5, 1.5, 0]
      rotation: [10, 0, 0]
)");
  const RunResult r = run({"--headless", "--script", (dir / "head.yaml").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The timeline prints two decimals, so 1.6 from the script is looked for as 1.60.
  EXPECT_TRUE(r.timeOf("head at (0.00, 1.60, 0.00) turned (0.00, 30.00, 0.00)")) << r.out;
  EXPECT_TRUE(r.timeOf("head at (0.50, 1.50, 0.00) turned (10.00, 0.00, 0.00)")) << r.out;
}

TEST_F(ContentCopy, AScriptPlacesTheHead) {
  // The first head step turns by angles and the second looks at a point. The second also names aim
  // before position, an order that must not matter to what is applied.
  write("look.yaml", R"(steps:
  - {at: 0.1, head: {position: [0, 1.6, 0], rotation: [40, 10, 0]}}
  - at: 0.2
    head:
      aim: [0, 0, 5]
      position: [0, 1.5, 0]
)");
  const RunResult r = run({"--headless", "--script", (dir / "look.yaml").string(), "--seconds", "0.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.timeOf("head at (0.00, 1.60, 0.00) turned (40.00, 10.00, 0.00)")) << r.out;
  EXPECT_TRUE(r.timeOf("head at (0.00, 1.50, 0.00) aiming at (0.00, 0.00, 5.00)")) << r.out;
}

// text is the whole script file and mentions a part of the refusal that must be there; absent is
// checked when it is not empty.
struct BadScript {
  const char* name;
  std::string text;
  std::string mentions;
  std::string absent = "";  // a follow-on error that must not appear
};

// Takes its folder and write from ContentCopy, though the run itself plays the shipped content: no
// --content is passed, and just the script comes from the folder.
class BadScriptTest : public ContentCopy, public ::testing::WithParamInterface<BadScript> {};

TEST_P(BadScriptTest, IsRefusedAtStartUp) {
  write("bad.yaml", GetParam().text);
  const std::string file = (dir / "bad.yaml").string();
  const RunResult r = run({"--headless", "--script", file});
  EXPECT_EQ(r.status, 2);
  // The refusal must begin its message with the script's full path, so the user can tell which
  // file is meant.
  EXPECT_THAT(r.err, HasSubstr(file + ":"));
  EXPECT_THAT(r.err, HasSubstr(GetParam().mentions));
  if (!GetParam().absent.empty()) {
    EXPECT_THAT(r.err, Not(HasSubstr(GetParam().absent)));
  }
}

// The hold of 1000 s from 86000 s shows that the release counts as well: the press lies within the
// 86400 s of a day, the release at 87000 s does not. Adding 1e308 to 1e308 overflows a double to
// infinity, and the refusal must still name the limit. The cases with a fourth text guard against
// a second, misleading error: once "Trigger" is no button, the controller key beside it must not
// be called unknown too.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScriptTest,
    ::testing::Values(
        BadScript{"unknown_button", "steps:\n  - {at: 1, press: Trigger}\n", "Button has no member 'Trigger'"},
        BadScript{"two_actions", "steps:\n  - {at: 1, press: One, release: One}\n", "exactly one of"},
        BadScript{"negative_time", "steps:\n  - {at: -1, press: One}\n", "cannot be negative"},
        BadScript{"time_beyond_a_day", "steps:\n  - {at: 1e9, press: One}\n",
                  "field 'steps[0]': a step's time (1e+09 s) is beyond the limit of a script, 86400 s (a day)"},
        BadScript{"release_beyond_a_day", "steps:\n  - {at: 86000, hold: One, for: 1000}\n",
                  "field 'steps[0]': a hold's release (87000 s) is beyond the limit of a script, 86400 s (a day)"},
        BadScript{"both_beyond_a_day", "steps:\n  - {at: 1e308, hold: One, for: 1e308}\n", "(a day)"},
        BadScript{"unknown_axis", "steps:\n  - {at: 1, axis: Stick, value: 1}\n", "unknown axis 'Stick'"},
        BadScript{"bad_hand", "steps:\n  - {at: 1, hand: middle}\n", "a hand is left or right"},
        BadScript{"no_steps", "step: []\n", "did you mean 'steps'?"},
        BadScript{"bad_head_position_alone", "steps:\n  - {at: 1, head: {position: [0, 1], rotation: [0, 30, 0]}}\n",
                  "field 'steps[0].head.position': expected a list of 3 numbers", "unknown key"},
        BadScript{"unknown_head_key_once",
                  "steps:\n  - at: 1\n    head:\n      position: [0, 1.6, 0]\n      rotaton: [0, 30, 0]\n",
                  "field 'steps[0].head.rotaton': unknown key; did you mean 'rotation'?", "'steps[0]':"},
        BadScript{"bad_button_keeps_controller", "steps:\n  - {at: 1, press: Trigger, controller: left}\n",
                  "Button has no member 'Trigger'", "unknown key"}),
    testing::byName);

// A FIFO or a device would block at open or never end: only regular files are read.
TEST_F(ContentCopy, AScriptOrSceneListThatIsNoRegularFileIsRefusedAtOnce) {
  const std::string fifo = (dir / "fifo.yaml").string();
  // Nobody writes to this FIFO, so a plain open for reading would wait for ever. If the check of
  // the file's kind came too late, the test would hang here rather than fail.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const RunResult script = run({"--headless", "--script", fifo});
  EXPECT_EQ(script.status, 2);
  EXPECT_THAT(script.err, HasSubstr(fifo + ": the file is not a regular file (a FIFO)"));
  // The copied list has to go first, because mkfifo fails on a name that exists.
  fs::remove(dir / "scenes.yaml");
  ASSERT_EQ(::mkfifo((dir / "scenes.yaml").c_str(), 0600), 0);
  const RunResult list = run({"--headless", "--content", dir.string(), "--frames", "1"});
  EXPECT_EQ(list.status, 2);
  EXPECT_THAT(list.err, HasSubstr("scenes.yaml: the file is not a regular file (a FIFO)"));
}

TEST(OptionsTest, FramesSceneAndBadOptions) {
  const RunResult frames = run({"--headless", "--frames", "5"});
  EXPECT_EQ(frames.status, 0);
  EXPECT_THAT(frames.out, HasSubstr("summary: 5 frames"));
  const RunResult elsewhere = run({"--headless", "--scene", "Meadow", "--seconds", "2.5", "--fps", "50"});
  EXPECT_EQ(elsewhere.status, 0);
  // 2.5 s at 50 frames a second are 125 frames, so the summary shows that both options took
  // effect.
  EXPECT_THAT(elsewhere.out, HasSubstr("125 frames, 2.50 s at 50 fps"));
  EXPECT_THAT(elsewhere.out, HasSubstr("scenes Meadow;"));
  const RunResult unknown = run({"--headless", "--scene", "Atlantis"});
  EXPECT_EQ(unknown.status, 64);
  EXPECT_THAT(unknown.err, HasSubstr("there is no scene 'Atlantis' in the scene list"));
  // For these two any failure will do; the exact status of an fps of 0 is checked in the table of
  // command lines.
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
  // WAV numbers have the low byte first. Each byte passes through unsigned char because a plain
  // char may be negative, and its sign would then fill the high bits of the result.
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                             << 8);
  };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  // 44 bytes are the 12 of the file header, the 24 of a plain format chunk and the 8 that open the
  // data chunk. Anything shorter or without the RIFF mark gives an empty result, which a caller
  // notices as a wrong number of channels.
  if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF") return {};
  unsigned channels = 0, rate = 0, bitsPerSample = 0;
  // Chunks begin at byte 12, after "RIFF", the file size and "WAVE". Each opens with a 4-byte name
  // and a 4-byte size, and the condition makes sure these 8 bytes are there before they are read.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(bytes.data() + at, 4);
    const std::size_t size = u32(at + 4);
    // Offsets count from the chunk's name: 8 bytes of name and size, 2 of format tag, then the
    // channels at 10, the rate at 12 and the bits per sample at 22. This chunk has to precede the
    // data, which is passed over while the channels are unknown.
    if (id == "fmt ") {
      channels = u16(at + 10);
      rate = u32(at + 12);
      bitsPerSample = u16(at + 22);
    } else if (id == "data" && channels > 0 && bitsPerSample == 16) {
      // The declared size is limited to the bytes really there. A frame holds one 2-byte sample
      // for each channel, so 1764 bytes of stereo are 441 frames.
      const std::size_t frames = std::min(size, bytes.size() - at - 8) / (2 * channels);
      // Seconds become frame numbers here, and the end is held to the last frame of the recording:
      // at 48000 frames a second, 0.2 s is frame 9600.
      const auto first = static_cast<std::size_t>(from * rate),
                 last = std::min(frames, static_cast<std::size_t>(to * rate));
      std::vector<double> sum(channels, 0.0);
      for (std::size_t f = first; f < last; ++f) {
        for (unsigned c = 0; c < channels; ++c) {
          // The channels are interleaved: in stereo, the second channel of frame 10 is sample 10 *
          // 2 + 1 = 21, which lies 42 bytes into the data.
          const auto v = static_cast<std::int16_t>(u16(at + 8 + (f * channels + c) * 2));
          sum[c] += (v / 32768.0) * (v / 32768.0);
        }
      }
      // A span without frames gives level 0 instead of a division by zero, as when from lies
      // beyond the end of the recording.
      for (double& s : sum) s = last > first ? std::sqrt(s / static_cast<double>(last - first)) : 0.0;
      return sum;
    }
    // Chunks are padded to an even length with a byte that the size leaves out: a chunk of 5 bytes
    // moves the position on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return {};
}

TEST(StatsTest, PrintsFrameTimesByPhaseAndWhatTheRunHoldsAtExit) {
  const RunResult r = run({"--headless", "--seed", "1", "--frames", "30", "--stats"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* phase : {"input", "physics", "frame updates", "render"}) {
    EXPECT_THAT(r.out, HasSubstr(fmt::format("stats:   {}", phase)));
  }
  EXPECT_THAT(r.out, HasSubstr("stats: heap allocations per steady frame: "));
  EXPECT_THAT(r.out, HasSubstr("stats: GL objects "));
  EXPECT_THAT(r.out, HasSubstr("stats: peak RSS"));
  EXPECT_THAT(r.out, HasSubstr("live objects"));
  // The counterpart without the option: not one line of the statistics may appear.
  EXPECT_THAT(run({"--headless", "--frames", "3"}).out, Not(HasSubstr("stats:")));
}

TEST(AudioOutTest, TheMenusAndTheWorldsSoundsGoIntoTheFile) {
  const fs::path file = fs::temp_directory_path() / fmt::format("fernway-app-audio-out-{}.wav", ::getpid());
  fs::remove(file);
  const RunResult r = run({"--headless", "--seed", "3", "--audio-out", file.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto world = r.timeOf("'Meadow' loaded");
  ASSERT_TRUE(world) << r.out;
  // The two spans keep clear of the change of scene: the first ends 0.2 s before the load and the
  // second begins 0.5 s after it, so neither level can come from the other scene's sound.
  const std::vector<double> menu = channelLevels(file, 0.2, *world - 0.2);
  const std::vector<double> meadow = channelLevels(file, *world + 0.5, *world + 2.5);
  // channelLevels gives an empty result for a file it cannot read, so this also makes sure of a
  // 16-bit recording with two channels.
  ASSERT_EQ(menu.size(), 2u);
  ASSERT_EQ(meadow.size(), 2u);
  // A level of 1e-3 of full scale is -60 dB. Both channels are checked, so a sound that reaches
  // one ear alone fails.
  for (double level : menu) EXPECT_GT(level, 1e-3);
  for (double level : meadow) EXPECT_GT(level, 1e-3);
  fs::remove(file);
}

TEST(AudioOutTest, AnUnwritableFileIsRefusedAtStartUp) {
  const RunResult r = run({"--headless", "--audio-out", "/nonexistent-folder/out.wav"});
  // The same status as for a picture that cannot be made: the fault lies with the output file and
  // not with the command line.
  EXPECT_EQ(r.status, 3);
  EXPECT_THAT(r.err, HasSubstr("/nonexistent-folder/out.wav"));
}

// The run's stored preferences, read back from the user's folder.
std::unique_ptr<Preferences> storedPreferences() {
  Log log;
  // Opened anew at each call, so the values are those the finished run left on disk. The path
  // repeats where the application keeps its store below the configuration folder.
  auto store = openSqliteStore(UserFolders::root / "config" / "fernway" / "preferences.db", log);
  return store ? std::make_unique<Preferences>(std::move(store.value())) : nullptr;
}

// The keys of the one preference table, and the analytics client's own.
const std::vector<std::string> kKnownKeys = {"Movement",     "music-volume", "vis",  "lotus", "difficulty",
                                             "sound-volume", "voice-volume", "tips", "bloom", "analytics.session"};

TEST(PreferencesRunTest, TheMusicSliderSetInThePauseMenuIsStoredAndTheMenuComesBack) {
  fs::remove_all(UserFolders::root);
  const std::string script = std::string(FERNWAY_SOURCE_DIR) + "/content/scripts/pause-music.yaml";
  // --user-profile lets this headless run use the user's store, which here lies in the tests'
  // folder. Without it such a run would write no store and there would be nothing to read back.
  const RunResult r = run({"--headless", "--user-profile", "--scene", "Meadow", "--script", script});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("scenes Meadow -> Menu;"));
  EXPECT_THAT(r.out, HasSubstr("0 warnings, 0 errors"));
  auto prefs = storedPreferences();
  ASSERT_TRUE(prefs);
  // The default of -1 lies outside the tolerance, so a key that was not stored fails instead of
  // passing by chance.
  EXPECT_NEAR(prefs->getFloat("music-volume", -1.0f), 0.25f, 0.01f);
  EXPECT_EQ(prefs->getString("Movement"), "Right");
  // Goes from the stored keys to the known ones: a known key that is not stored is fine, while a
  // stored key outside the list fails. A new preference that this session writes therefore needs
  // an entry in kKnownKeys.
  for (const std::string& key : prefs->keys()) {
    EXPECT_NE(std::find(kKnownKeys.begin(), kKnownKeys.end(), key), kKnownKeys.end()) << "unknown key " << key;
  }
  std::ifstream analytics(UserFolders::root / "state" / "fernway" / "analytics.jsonl");
  std::string line;
  ASSERT_TRUE(std::getline(analytics, line));
  EXPECT_THAT(line, HasSubstr(R"("event":"TLevel1","parameters":{"TimeSpent":0})"));

  // The next run starts from the stored value: the world's start-up leaves it as it is.
  const RunResult again = run({"--headless", "--user-profile", "--scene", "Meadow", "--frames", "10"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NEAR(storedPreferences()->getFloat("music-volume", -1.0f), 0.25f, 0.01f);
  // The folder was cleared at the start, so the first run was session 1 and this one is session 2.
  EXPECT_EQ(storedPreferences()->getInt("analytics.session"), 2);
}

// The 16-bit samples of a WAV the app wrote, and its samples per second over all channels.
std::vector<std::int16_t> wavSamples(const fs::path& file, int& perSecond) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    // Works from the highest byte down, since the lowest is stored first: the bytes 68, 172, 0, 0
    // give 172 * 256 + 68 = 44100.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
  };
  std::vector<std::int16_t> samples;
  perSecond = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(&bytes[at], 4);
    const std::uint32_t size = u32(at + 4);
    // Frames per second times channels: 48000 in stereo give 96000 values a second. The low byte
    // of the channel count is enough for up to 255 channels.
    if (id == "fmt ") perSecond = static_cast<int>(u32(at + 12) * (static_cast<unsigned char>(bytes[at + 10])));
    if (id == "data") {
      // Bytes beyond the end of the file are not counted, and an odd last byte is dropped by the
      // division. The copy takes the bytes as they stand, so it relies on a machine that stores
      // the low byte first, as the file does.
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
  // Times become indices into the interleaved samples, which is why perSecond counts all channels:
  // at 96000 values a second, 8.0 s is index 768000.
  const auto begin = static_cast<std::size_t>(from * perSecond), end = static_cast<std::size_t>(to * perSecond);
  double sum = 0.0;
  for (std::size_t i = begin; i < end && i < a.size() && i < b.size(); ++i) {
    const double d = (static_cast<double>(a[i]) - b[i]) / 32768.0;
    sum += d * d;
  }
  // Divides by the length asked for, not by the samples compared, so a recording that ends early
  // lowers the result. to must lie after from.
  return std::sqrt(sum / static_cast<double>(end - begin));
}

TEST(MusicPanelRunTest, PickSkipSeekAndALowerVolumeThatTheNextRunFinds) {
  // A clean start, because a volume left by an earlier test would change both what is heard and
  // what is stored.
  fs::remove_all(UserFolders::root);
  const std::string script = std::string(FERNWAY_SOURCE_DIR) + "/content/scripts/music-panel.yaml";
  const fs::path wav = UserFolders::root / "music.wav", steady = UserFolders::root / "steady.wav";
  fs::create_directories(UserFolders::root);
  const RunResult r = run({"--headless", "--user-profile", "--scene", "Meadow", "--seed", "3", "--script", script,
                           "--seconds", "11", "--audio-out", wav.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("0 warnings, 0 errors"));
  EXPECT_THAT(r.out, HasSubstr("Music: 'Dawn Meadow' of 'Morning'"));
  EXPECT_THAT(r.out, HasSubstr("Music: 'River Stones' of 'Riverside'"));
  EXPECT_THAT(r.out, HasSubstr("Music: 'Slow Current' of 'Riverside'"));
  EXPECT_THAT(r.out, HasSubstr("Music: 'Slow Current' moved to 112 s"));
  EXPECT_THAT(r.out, HasSubstr("Music volume -25.9 dB"));
  // The stored level and the decibels printed above agree: 20·log10(0.0507) is -25.9, and 0.0507
  // lies within the tolerance around 0.05.
  EXPECT_NEAR(storedPreferences()->getFloat("music-volume", -1.0f), 0.05f, 0.005f);

  // The same run without the volume change sounds the same sample for sample until the change,
  // and louder after it by the music's lost part.
  std::ifstream in(script);
  std::string steps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Cuts the script just before its step at 8.0 s, so that the steps up to there stay the same. If
  // that text were not found, the whole script would remain, and the check for a difference at the
  // end would fail.
  steps = steps.substr(0, steps.find("  - {at: 8.0"));
  const fs::path noVolume = UserFolders::root / "no-volume.yaml";
  std::ofstream(noVolume) << steps;
  // The first run stored the lowered volume. With that store still in place this run would start
  // quiet, and the recordings would differ from the first second on.
  fs::remove(UserFolders::root / "config" / "fernway" / "preferences.db");
  const RunResult same = run({"--headless", "--user-profile", "--scene", "Meadow", "--seed", "3", "--script",
                              noVolume.string(), "--seconds", "11", "--audio-out", steady.string()});
  ASSERT_EQ(same.status, 0) << same.err;
  int perSecond = 0;
  const auto lowered = wavSamples(wav, perSecond), kept = wavSamples(steady, perSecond);
  ASSERT_GT(perSecond, 0);
  // Equal lengths make sure that the comparison covers both recordings; differenceLevel would
  // simply stop at the end of the shorter one.
  ASSERT_EQ(lowered.size(), kept.size());
  // Exactly 0 is asked for: both runs have the same seed and the same steps up to 8 s, so no
  // sample may differ.
  EXPECT_EQ(differenceLevel(lowered, kept, perSecond, 0.0, 8.0), 0.0);
  // Begins half a second after the step at 8.0 s, which leaves the change some time to be heard in
  // full.
  EXPECT_GT(differenceLevel(lowered, kept, perSecond, 8.5, 11.0), 0.01);

  // A second run starts at the stored, lower volume.
  run({"--headless", "--user-profile", "--scene", "Meadow", "--seed", "3", "--script", script, "--seconds", "11"});
  const RunResult again =
      run({"--headless", "--user-profile", "--scene", "Meadow", "--frames", "10", "--script", noVolume.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  // The time 0.000 in front ties the volume to the start of the run. The script passed here has
  // the volume step cut away, so the value can come from the store alone.
  EXPECT_THAT(again.out, HasSubstr("0.000  log     Music volume -25.9 dB"));
}

TEST(PreferencesRunTest, ADamagedStoreIsReportedSetAsideAndTheRunGoesOnWithDefaults) {
  fs::remove_all(UserFolders::root);
  const fs::path file = UserFolders::root / "config" / "fernway" / "preferences.db";
  // No run has made the folder yet, and opening a stream for writing does not create folders.
  fs::create_directories(file.parent_path());
  { std::ofstream(file) << "not a database"; }
  const RunResult r = run({"--headless", "--user-profile", "--scene", "Meadow", "--frames", "10"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("is damaged"));
  int aside = 0;
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    // The comparison gives a bool that adds 1 for each file set aside. The rest of the name is
    // left open, as it may differ from run to run.
    aside += e.path().filename().string().starts_with("preferences.db.damaged-");
  }
  EXPECT_EQ(aside, 1);
  // Reading the default back shows that a working store has taken the place of the damaged file.
  EXPECT_EQ(storedPreferences()->getString("Movement"), "Right");
}

// The files under a folder, by their path relative to it, with their size and a hash of their bytes.
std::map<std::string, std::string> filesUnder(const fs::path& dir) {
  std::map<std::string, std::string> files;
  // With an error code a folder that cannot be opened gives an empty map instead of an exception,
  // so the comparison before and after a run also works for a folder that is not there.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // std::hash promises equal results for equal input within one run of a program, which is all
    // that comparing the folder before and after needs. The size is there to make a failure easier
    // to read.
    files[fs::relative(it->path(), dir).string()] =
        fmt::format("{} bytes, hash {:x}", bytes.size(), std::hash<std::string>{}(bytes));
  }
  return files;
}

// Which store a run writes. A person in the window uses their own; a run that plays a script or a
// tour, or shows the world headless, starts from the defaults and leaves the user's files as they
// were, unless it names a folder with --profile or asks for the user's own with --user-profile.
enum class Writes { Nothing, UserStore, ProfileFolder };
// PROFILE and PAUSE_MUSIC in args are replaced by paths when the test runs. window marks the cases
// that open a window and may be skipped where that is not possible.
struct ProfileCase {
  const char* name;
  std::vector<std::string> args;
  Writes writes;
  bool window = false;
};

class ProfileTest : public ::testing::TestWithParam<ProfileCase> {
 protected:
  void SetUp() override {
    fs::remove_all(UserFolders::root);
    // The user's store and analytics as an earlier session of theirs left them.
    Log log;
    auto store = openSqliteStore(userStore, log);
    ASSERT_TRUE(store) << store.error();
    Preferences prefs(std::move(store.value()));
    // 0.805 is far from the 0.25 that the pause-music script sets, so a run that writes to the
    // wrong store is noticed. The session number 5 makes 6 the next one.
    prefs.setFloat("music-volume", 0.805f);
    prefs.setInt("analytics.session", 5);
    // Committed before the test takes its picture of the folder, so that a write of this store is
    // not mistaken for one of the run.
    ASSERT_TRUE(prefs.commit());
    fs::create_directories(UserFolders::root / "state" / "fernway");
    std::ofstream(UserFolders::root / "state" / "fernway" / "analytics.jsonl") << "{\"event\":\"TLevel1\"}\n";
  }

  std::unique_ptr<Preferences> open(const fs::path& file) {
    Log log;
    auto store = openSqliteStore(file, log);
    return store ? std::make_unique<Preferences>(std::move(store.value())) : nullptr;
  }

  const fs::path userStore = UserFolders::root / "config" / "fernway" / "preferences.db";
  const fs::path profile = UserFolders::root / "profile";
};

TEST_P(ProfileTest, OnlyThePersonInTheWindowOrWhoAsksWritesAStore) {
  const ProfileCase& c = GetParam();
#ifdef FERNWAY_SANITIZED
  // The GL driver that an SDL window loads leaks at exit, in modules the leak checker cannot name.
  if (c.window) GTEST_SKIP() << "a window is not opened under the sanitizers";
#endif
  // SDL chooses its video driver by this variable. The earlier value is kept to be put back, and
  // an empty optional means that there was none.
  std::optional<std::string> videoDriver;
  if (c.window) {
    if (const char* v = std::getenv("SDL_VIDEODRIVER")) videoDriver = v;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  // Taken right before the run, when both folders hold what SetUp left as the user's earlier
  // session.
  const auto userFilesBefore = filesUnder(UserFolders::root / "config");
  const auto analyticsBefore = filesUnder(UserFolders::root / "state");
  std::vector<std::string> args = c.args;
  for (std::string& a : args) {
    if (a == "PROFILE") a = profile.string();
    if (a == "PAUSE_MUSIC") a = FERNWAY_SOURCE_DIR "/content/scripts/pause-music.yaml";
  }
  const RunResult r = run(args);
  // Put back before the first assertion, which may leave the test and would let later tests run
  // with the offscreen driver.
  if (c.window) videoDriver ? setenv("SDL_VIDEODRIVER", videoDriver->c_str(), 1) : unsetenv("SDL_VIDEODRIVER");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("0 errors"));
  // Without a window this would be another kind of run with other rules for its store, so the case
  // is skipped and the output shown.
  if (c.window && r.out.find("Window open") == std::string::npos) GTEST_SKIP() << "no window here:\n" << r.out;

  if (c.writes == Writes::UserStore) {
    auto prefs = open(userStore);
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->getInt("analytics.session"), 6);
  } else {
    // Compares names, sizes and contents but no times, so what counts is that the user's files
    // hold the same bytes as before and that none was added or removed.
    EXPECT_EQ(filesUnder(UserFolders::root / "config"), userFilesBefore);
    EXPECT_EQ(filesUnder(UserFolders::root / "state"), analyticsBefore);
  }
  // Checked in all cases and in both directions: the files must be there for a case that names the
  // folder and must be absent for the others.
  EXPECT_EQ(fs::exists(profile / "preferences.db"), c.writes == Writes::ProfileFolder);
  EXPECT_EQ(fs::exists(profile / "analytics.jsonl"), c.writes == Writes::ProfileFolder);
  if (c.writes == Writes::ProfileFolder) {
    // A fresh profile: the script's slider from the default, the first session.
    auto prefs = open(profile / "preferences.db");
    ASSERT_TRUE(prefs);
    EXPECT_NEAR(prefs->getFloat("music-volume", -1.0f), 0.25f, 0.01f);
    EXPECT_EQ(prefs->getInt("analytics.session"), 1);
  }
}

// The two window cases belong together: the plain one writes the user's store, while the one that
// plays a script does not, so opening a window is not what decides. The two script cases without a
// window do the same for --profile: the same session leaves nothing behind unless a folder is
// named.
INSTANTIATE_TEST_SUITE_P(
    RunKinds, ProfileTest,
    ::testing::Values(
        ProfileCase{"headless_tour", {"--headless", "--seed", "1"}, Writes::Nothing},
        ProfileCase{"script", {"--headless", "--scene", "Meadow", "--script", "PAUSE_MUSIC"}, Writes::Nothing},
        ProfileCase{"world_tour", {"--tour", "lake", "--headless", "--seconds", "2"}, Writes::Nothing},
        ProfileCase{"headless_world", {"--headless", "--scene", "Meadow", "--frames", "10"}, Writes::Nothing},
        ProfileCase{"script_with_a_profile",
                    {"--headless", "--scene", "Meadow", "--script", "PAUSE_MUSIC", "--profile", "PROFILE"},
                    Writes::ProfileFolder},
        ProfileCase{"headless_asking_for_the_user_store",
                    {"--headless", "--user-profile", "--frames", "10"},
                    Writes::UserStore},
        ProfileCase{"window", {"--seconds", "1"}, Writes::UserStore, true},
        ProfileCase{"scripted_window",
                    {"--scene", "Meadow", "--script", "PAUSE_MUSIC", "--seconds", "1"},
                    Writes::Nothing,
                    true}),
    testing::byName);

TEST(ProfileOptionTest, AFileIsNoProfileFolderAndTheTwoChoicesExcludeEachOther) {
  // Made here because the test may be the first to run, or follow one that removed the folder.
  fs::create_directories(UserFolders::root);
  const fs::path file = UserFolders::root / "not-a-folder";
  std::ofstream(file) << "x";
  const RunResult onFile = run({"--headless", "--profile", file.string()});
  EXPECT_EQ(onFile.status, 3);
  EXPECT_THAT(onFile.err, HasSubstr("is a file, not a folder"));
  // The folder is there and would do as a profile by itself, so the refusal comes from the two
  // options together. That is a matter of the command line, hence 64, while the file above gives
  // 3.
  const RunResult both = run({"--headless", "--profile", UserFolders::root.string(), "--user-profile"});
  EXPECT_EQ(both.status, 64);
  EXPECT_THAT(both.err, HasSubstr("excludes"));
  fs::remove(file);
}

// Outside the menu a headless run without a script presses nothing: a button there may skip a
// track or leave the world.
class WorldWithoutScript : public ::testing::TestWithParam<std::string> {};

TEST_P(WorldWithoutScript, PlaysNoTourAndPressesNothing) {
  const RunResult r = run({"--headless", "--scene", GetParam(), "--seconds", "2", "--seed", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("playing the tour")));
  // The blanks on both sides tie the word to the kind column of the timeline; the summary's "0
  // script steps", looked for below, has a single blank before it and does not match.
  EXPECT_THAT(r.out, Not(HasSubstr("  script  ")));
  EXPECT_THAT(r.out, Not(HasSubstr("clicked")));
  EXPECT_THAT(r.out, HasSubstr("; 0 script steps;"));
}

// The menu is not among the scenes because a headless run does play its tour there.
INSTANTIATE_TEST_SUITE_P(Worlds, WorldWithoutScript,
                         ::testing::Values("Meadow", "MovementLab", "ForestLake", "NightShore", "MountainValley"),
                         [](const auto& scene) { return testing::caseName(std::string_view(scene.param)); });

}  // namespace
}  // namespace fernway

namespace fernway {
namespace {

// One option that must be refused; says is a part of the expected message, which keeps the table
// free of whole sentences.
struct Misuse {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string says;
};

class MisuseTest : public ::testing::TestWithParam<Misuse> {};

// Refused before any frame runs, with a short message and the documented status.
TEST_P(MisuseTest, IsRefusedClearlyBeforeTheRun) {
  // --headless is put in front of each case, so the table lists what is wrong and nothing else,
  // and no case can open a window.
  std::vector<std::string> args = {"--headless"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const RunResult r = run(args);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_THAT(r.err, HasSubstr(GetParam().says));
  // A limit on the length keeps a refusal from dragging a long help text along with it.
  EXPECT_LT(r.err.size(), 300u) << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("summary:")));
}

// 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit number; the number after it must
// be refused and not wrap round to 0. 1e400 lies beyond the largest double, about 1.8e308. Status
// 3 again goes with files that cannot be made and 64 with the command line itself, to which a
// misspelt component name belongs too.
INSTANTIATE_TEST_SUITE_P(
    Cases, MisuseTest,
    ::testing::Values(
        Misuse{"negative_seed", {"--seed", "-5"}, 64, "--seed needs a whole number from 0 to 18446744073709551615"},
        Misuse{"seed_too_large", {"--seed", "18446744073709551616"}, 64, "--seed needs a whole number"},
        Misuse{"negative_seconds", {"--seconds", "-1"}, 64, "needs a finite number of seconds above 0"},
        Misuse{"seconds_beyond_a_double", {"--seconds", "1e400"}, 64, "needs a finite number of seconds above 0"},
        Misuse{"zero_frames", {"--frames", "0"}, 64, "needs a whole number of frames from 1 on"},
        Misuse{"unknown_option", {"--bogus"}, 64, "--bogus"},
        Misuse{"screenshot_in_a_missing_folder",
               {"--screenshot", "/nonexistent-folder/shot.png"},
               3,
               "the folder '/nonexistent-folder' does not exist"},
        Misuse{"screenshot_onto_a_folder", {"--screenshot", "/tmp"}, 3, "is a folder, not a file"},
        Misuse{"record_in_a_missing_folder", {"--record", "/nonexistent-folder/r.yaml"}, 3, "does not exist"},
        Misuse{"series_in_an_impossible_folder", {"--screenshot-every", "1", "/proc/fernway-shots"}, 3, "cannot be"},
        Misuse{"unknown_component", {"--components", "AudioSorce"}, 64, "did you mean 'AudioSource'?"}),
    testing::byName);

TEST(OptionsTest, HelpNamesTheFramePacingAndTheExitStatuses) {
  const RunResult r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("In a desktop window frames follow the wall clock"));
  EXPECT_THAT(r.out, HasSubstr("use fixed frames of 1/fps s"));
  // The blanks around each number tie it to its row in the help's table; a bare digit would be
  // found in other places of the text.
  for (const char* status : {"  0   ", "  1   ", "  2   ", "  3   ", "  4   ", "  64  "})
    EXPECT_THAT(r.out, HasSubstr(status));
}

// A picture that cannot be written when the run ends is a failed run, counted in the summary.
TEST(ScreenshotTest, AFailedWriteAtTheEndIsAnErrorAndAFailedRun) {
  const RunResult r = run({"--headless", "--frames", "3", "--screenshot", "/proc/self/fernway-shot.png"});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  // Asks that the summary does not claim a run without errors, and leaves the wording of the
  // failure itself open.
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("0 errors")));
}

TEST(InterruptTest, CtrlCEndsTheRunWithItsSummaryAndScreenshot) {
  const fs::path file = fs::temp_directory_path() / fmt::format("fernway-app-interrupted-{}.png", ::getpid());
  fs::remove(file);
  // The signal is sent from a second thread as soon as the watch is on. Sent any earlier, SIGINT
  // would meet its default action and end the whole test program.
  std::thread sender([] {
    while (!InterruptWatch::watching()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(::getpid(), SIGINT);
  });
  // 100000000 frames at 72 a second are about 16 days of game time, so in practice the interrupt
  // is what ends this run.
  const RunResult r = run({"--headless", "--frames", "100000000", "--screenshot", file.string()});
  // Joined before the checks: a std::thread that is destroyed while still joinable ends the
  // program.
  sender.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("fernway: interrupted at"));
  EXPECT_THAT(r.out, HasSubstr("summary:"));
  // A condition and not a skip, because the remaining checks hold without a picture as well.
  if (r.out.find("No OpenGL context") == std::string::npos) {
    EXPECT_TRUE(fs::exists(file)) << r.out;
  }
  // The run has to take its watch off again, since later tests in this process start further runs
  // and expect the same state.
  EXPECT_FALSE(InterruptWatch::watching());
  fs::remove(file);
}

// The scene, fade and log lines of a run's timeline, without its script steps.
std::vector<std::string> worldLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // A timeline line begins with its time, which may be padded with blanks, so a digit or a blank
    // in front marks it. The cast is needed because isdigit is not defined for negative values.
    const bool timed = !line.empty() && (std::isdigit(static_cast<unsigned char>(line.front())) || line.front() == ' ');
    // Dropped because they depend on how a run was driven and not on what happened in the world:
    // the session writes a recording, which the replay does not, and the recording may spell the
    // same input in other steps.
    if (!timed || line.find("  script  ") != std::string::npos || line.find("Recorded") != std::string::npos ||
        line.find("Screenshot") != std::string::npos)
      continue;
    lines.push_back(line);
  }
  return lines;
}

TEST_F(ContentCopy, ARecordedSessionReplaysToTheSameTimeline) {
  // Uses a head pose, an aimed hand, a press, a release, an axis with one value and one with two,
  // so that each of these has to survive the recording. The release at 1.3 s clicks the button,
  // and the world follows at about 3.3 s, within the 5 s played.
  write("session.yaml", R"(steps:
  - {at: 0.2, head: {position: [0.1, 1.6, 0], rotation: [5, 10, 0]}}
  - {at: 0.5, hand: right, position: [0.2, 1.1, 0.3], aim: [-0.25, 1.62, 1.4]}
  - {at: 1.0, press: PrimaryIndexTrigger}
  - {at: 1.3, release: PrimaryIndexTrigger}
  - {at: 1.4, axis: PrimaryIndexTrigger, value: 0.6}
  - {at: 1.5, axis: PrimaryThumbstick, value: [0, 0.5], controller: left}
)");
  const std::string recording = (dir / "recorded.yaml").string();
  const RunResult session = run({"--headless", "--seconds", "5", "--seed", "4", "--script",
                                 (dir / "session.yaml").string(), "--record", recording});
  ASSERT_EQ(session.status, 0) << session.err;
  // Without the click both timelines would hold little more than the menu and could match without
  // proving anything.
  ASSERT_TRUE(session.timeOf("Button 'Panel/Canvas/MeadowButton' clicked")) << session.out;
  // The seed and the length are those of the session; otherwise the timelines could differ for
  // reasons that have nothing to do with the recording.
  const RunResult replay = run({"--headless", "--seconds", "5", "--seed", "4", "--script", recording});
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(worldLines(replay.out), worldLines(session.out));
  EXPECT_THAT(replay.out, HasSubstr("scenes Menu -> Meadow"));
}

// The user's manual: the README and the pages of docs/ that it leads to (the designer's guide and
// the component catalogue have tests of their own).
const std::vector<std::string> kManualPages = {"README.md",        "docs/running.md",         "docs/window.md",
                                               "docs/worlds.md",   "docs/hands-and-seeds.md", "docs/headset.md",
                                               "docs/building.md", "docs/comfort.md"};

// The bounds of `corners` (in the world) as the camera sees them: the tangents of their angles
// across and up from the view's axis, low corner first.
std::pair<Vec2, Vec2> seenBounds(const Transform& camera, const std::vector<Vec3>& corners) {
  // Starts with an inverted box, low far above high, so that the first corner sets both.
  Vec2 low(1e9f), high(-1e9f);
  for (const Vec3& corner : corners) {
    const Vec3 local = camera.inverseTransformPoint(corner);
    // Dividing by the depth makes things at different distances comparable: a corner 0.5 m aside
    // at 2 m gives 0.25, and so does one 0.25 m aside at 1 m. The corners must lie in front of the
    // camera, with z above 0.
    const Vec2 seen(local.x / local.z, local.y / local.z);
    low = glm::min(low, seen);
    high = glm::max(high, seen);
  }
  return {low, high};
}

// The eight corners of the box from `low` to `high` in `transform`'s space, in the world.
std::vector<Vec3> boxCorners(const Transform& transform, const Vec3& low, const Vec3& high) {
  std::vector<Vec3> corners;
  // The three bits of i choose between low and high for x, y and z: i = 5, binary 101, takes high
  // x, low y and high z. A flat box gives its four corners twice, which does not change the
  // bounds.
  for (int i = 0; i < 8; ++i) {
    corners.push_back(
        transform.transformPoint(Vec3(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z)));
  }
  return corners;
}

// When a world cannot be loaded from the menu, the notice that says so covers nothing of the
// menu's panel, whose buttons work again.
TEST_F(ContentCopy, TheLoadFailureNoticeLeavesTheMenuPanelInSight) {
  // The unknown type goes into the first component list of the Meadow, so the world cannot be
  // loaded while the menu stays whole.
  replaceIn("scenes/meadow.yaml", "    components:\n", "    components:\n      - type: NoSuchComponent\n");
  FrameDriver driver(1, 72, nullptr);
  Engine& engine = driver.engine();
  // The controllers connected here and the tour made below are for the same headset, so the tour's
  // steps find the controllers they use.
  engine.system<Headset>().simulated().setConnected(controllersOf(eHMD::Rift));
  ASSERT_TRUE(loadContent(engine, dir.string()));
  ASSERT_TRUE(engine.loadSceneNow("Menu"));
  auto tour = makeTour(engine.scene(), eHMD::Rift);
  ASSERT_TRUE(tour);
  for (ScriptStep& step : tour->steps) driver.script().add(std::move(step));
  // 4.5 s of game time cover the click, the 2 s wait and the failed load; the notice is then
  // looked up while it is still in the scene.
  driver.run([](FrameDriver& d) { return d.now() >= 4.5; });
  EXPECT_EQ(driver.timeline().count(TimelineKind::Error), 1u) << "the failed load, and nothing else";
  const SceneObject* notice = engine.scene().find(LoadFailureNotice::kObjectName);
  const SceneObject* panel = engine.scene().findPath("Panel");
  const Camera* camera = engine.scene().findFirst<Camera>();
  ASSERT_TRUE(notice && panel && camera);
  const Text* text = notice->getComponentInChildren<Text>();
  ASSERT_NE(text, nullptr);
  // Half the size to each side of the text's origin, with no depth: the flat rectangle in the
  // text's own space, which its transform scales and places in the world.
  const Vec3 half(text->size.x * 0.5f, text->size.y * 0.5f, 0.0f);
  const auto [noticeLow, noticeHigh] = seenBounds(camera->transform(), boxCorners(text->transform(), -half, half));
  const std::vector<UiButton*> cards = panel->getComponentsInChildren<UiButton>();
  // With no buttons found, the loop below would pass without comparing anything.
  ASSERT_FALSE(cards.empty());
  for (const UiButton* card : cards) {
    const Vec3 rect(card->size.x * 0.5f, card->size.y * 0.5f, 0.0f);
    const auto [cardLow, cardHigh] = seenBounds(camera->transform(), boxCorners(card->transform(), -rect, rect));
    // Two upright rectangles are apart as soon as a gap separates them on one axis, hence the four
    // conditions joined by "or". Touching edges do not count as apart.
    const bool apart =
        noticeLow.x > cardHigh.x || noticeHigh.x < cardLow.x || noticeLow.y > cardHigh.y || noticeHigh.y < cardLow.y;
    EXPECT_TRUE(apart) << "the notice spans " << noticeLow.y << " to " << noticeHigh.y << " up, "
                       << card->object().path() << " " << cardLow.y << " to " << cardHigh.y;
  }
}

// Each example of the manual: every YAML block is an input script that plays, every `fernway ...`
// line runs, and the sample timeline is what the tour prints.
class ReadmeTest : public ::testing::Test {
 public:
  // language is what follows the opening fence, such as "yaml", and text the lines up to the
  // closing one, each with its line end.
  struct Block {
    std::string language, text;
  };
  static std::vector<Block> blocks(const std::vector<std::string>& pages = kManualPages) {
    std::vector<Block> out;
    for (const std::string& page : pages) {
      std::ifstream in(fs::path(FERNWAY_SOURCE_DIR) / page);
      EXPECT_TRUE(in) << page;
      readBlocks(in, out);
    }
    return out;
  }
  static void readBlocks(std::istream& in, std::vector<Block>& out) {
    // Holds the block being read. A fence closes it when there is one and opens a new one
    // otherwise, so fences are taken in pairs, and each has to start at the beginning of its line.
    std::optional<Block> open;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("```", 0) == 0) {
        if (open) {
          out.push_back(*open);
          open.reset();
        } else {
          open = Block{line.substr(3), ""};
        }
      } else if (open) {
        open->text += line + "\n";
      }
    }
    // The text after << is evaluated when the check fails, and then open holds a block, so the
    // access is valid.
    EXPECT_FALSE(open) << "a code block that is never closed:\n" << open->text;
  }
};

// Every link of the manual to a file of the source tree names one that is there, and every page
// of the manual is linked from the README.
TEST_F(ReadmeTest, EveryLinkNamesAFileThatIsThere) {
  std::set<std::string> linkedFromReadme;
  for (const std::string& page : kManualPages) {
    std::ifstream in(fs::path(FERNWAY_SOURCE_DIR) / page);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Finds "](target)" and "](target#part)" and keeps the path in group 1:
    // "](docs/window.md#keys)" gives "docs/window.md". Leaving out ":" passes over web addresses,
    // and a link that is just an anchor does not match, as the path needs at least one character.
    const std::regex link(R"(\]\(([^)#:]+)(#[^)]*)?\))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
      // A link counts from the folder of its page, so the same file is written differently in the
      // README and in a page of docs/.
      const fs::path target = (fs::path(FERNWAY_SOURCE_DIR) / page).parent_path() / (*it)[1].str();
      EXPECT_TRUE(fs::exists(target)) << page << " links to " << (*it)[1] << ", which is not there";
      // Kept as written. The README lies at the top of the tree, so these paths can be compared
      // with those in kManualPages.
      if (page == "README.md") linkedFromReadme.insert((*it)[1].str());
    }
  }
  for (const std::string& page : kManualPages) {
    if (page == "README.md") continue;
    EXPECT_TRUE(linkedFromReadme.count(page)) << "the README does not link to " << page;
  }
}

TEST_F(ReadmeTest, EveryInputScriptPlays) {
  int scripts = 0;
  for (const Block& b : blocks()) {
    if (b.language != "yaml") continue;
    // The counter numbers the files and, after the loop, tells how many scripts were found.
    const fs::path file = fs::temp_directory_path() / fmt::format("fernway-readme-{}-{}.yaml", ::getpid(), scripts++);
    std::ofstream(file) << b.text;
    const RunResult r = run({"--headless", "--script", file.string()});
    EXPECT_EQ(r.status, 0) << b.text << r.err;
    // Status 0 alone would let a script pass that plays but makes the world complain, so the
    // summary has to be free of warnings as well.
    EXPECT_THAT(r.out, HasSubstr("0 warnings, 0 errors")) << r.out;
    fs::remove(file);
  }
  // If the blocks were no longer recognised, the loop would run nothing and pass; this makes that
  // a failure.
  EXPECT_GT(scripts, 0);
}

// The `fernway ...` lines of code blocks: each command's words, and the status its comment says
// it exits with ("exit status 4"; 0 when it says none). Comments and output redirections are not
// part of the command.
struct ManualCommand {
  // The line as the manual has it, kept for the message of a failure.
  std::string line;
  std::vector<std::string> args;
  int status = 0;
};
std::vector<ManualCommand> manualCommands(const std::vector<ReadmeTest::Block>& blocks) {
  std::vector<ManualCommand> out;
  for (const ReadmeTest::Block& b : blocks) {
    std::istringstream lines(b.text);
    for (std::string line; std::getline(lines, line);) {
      const auto start = line.find_first_not_of(' ');
      // The eight characters include the blank after the name, so a longer word that begins with
      // "fernway" is not taken for a command.
      if (start == std::string::npos || line.compare(start, 8, "fernway ") != 0) continue;
      std::string command = line.substr(start + 8);
      const std::string comment = command.find('#') == std::string::npos ? "" : command.substr(command.find('#'));
      const auto said = comment.find("exit status ");
      // 12 is the length of "exit status ", after which stoi reads the number and ignores the rest
      // of the comment.
      ManualCommand c{line, {}, said == std::string::npos ? 0 : std::stoi(comment.substr(said + 12))};
      // Cut at whichever comes first, "#" or ">". A character that is not there gives npos, the
      // largest value, so min passes over it. "--headless > log # exit status 4" keeps "--headless
      // " as the command, while the 4 was taken from the comment above.
      command = command.substr(0, std::min(command.find('#'), command.find('>')));
      std::istringstream words(command);
      // Words are split at blanks and quotes have no meaning, so an example with a blank inside an
      // argument would not come through as one word.
      for (std::string w; words >> w;) c.args.push_back(w);
      out.push_back(std::move(c));
    }
  }
  return out;
}

// The pages are tested one by one, and a page without commands passes; the total shows that the
// commands are still being recognised.
TEST_F(ReadmeTest, TheManualShowsCommandsToRun) { EXPECT_GT(manualCommands(blocks()).size(), 10u); }

// Every command of a page of the manual runs as it says (one case per page, so that the pages'
// runs go side by side).
class ManualPageTest : public ReadmeTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ManualPageTest, EveryFernwayCommandRuns) {
  // The headset examples are documented as run where no OpenXR runtime is active.
  ::setenv("XR_RUNTIME_JSON", "/nonexistent/openxr_runtime.json", 1);
  // The current folder belongs to the whole process, so it is kept here and put back for the tests
  // that follow.
  const fs::path cwd = fs::current_path();
  const fs::path work = fs::temp_directory_path() / fmt::format("fernway-manual-commands-{}", ::getpid());
  fs::create_directories(work);
  // Commands name shipped files from the top of the source tree, as a user in a checkout would.
  fs::create_directory_symlink(fs::path(FERNWAY_SOURCE_DIR) / "content", work / "content");
  // Files that a command writes under a relative name land in this folder and go with it at the
  // end.
  fs::current_path(work);
  for (const ManualCommand& c : manualCommands(blocks({GetParam()}))) {
    const RunResult r = run(c.args);
    // An expectation and not an assertion: a failing command must not leave the test before the
    // current folder is put back.
    EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.err;
  }
  fs::current_path(cwd);
  // The folder is left before it is removed. remove_all does not follow links, so "content" goes
  // as a link and the files it leads to stay.
  fs::remove_all(work);
}

// GoogleTest takes letters, digits and underscores in the name of a case, so a path such as
// "docs/window.md" has to go through caseName.
INSTANTIATE_TEST_SUITE_P(Pages, ManualPageTest, ::testing::ValuesIn(kManualPages),
                         [](const auto& page) { return testing::caseName(std::string_view(page.param)); });

TEST_F(ReadmeTest, TheSampleTimelineIsTheTours) {
  const RunResult r = run({"--headless"});
  ASSERT_EQ(r.status, 0) << r.err;
  bool found = false;
  for (const Block& b : blocks()) {
    // A summary marks a block as the printed output of a run; the manual's other blocks are passed
    // over.
    if (b.text.find("summary:") == std::string::npos) continue;
    found = true;
    std::istringstream lines(b.text);
    for (std::string line; std::getline(lines, line);) {
      // "..." stands for what changes (the seed, object counts): the pieces between come in
      // order on one line of the run's output.
      std::vector<std::string> pieces;
      // Splits the line at each "...": "seed ... done" gives "seed " and " done", and a line
      // without dots is one piece. At the last piece dots is npos, and substr then takes the rest
      // of the line.
      for (std::size_t at = 0;;) {
        const auto dots = line.find("...", at);
        pieces.push_back(line.substr(at, dots - at));
        if (dots == std::string::npos) break;
        at = dots + 3;
      }
      std::istringstream output(r.out);
      bool matched = false;
      // Each line of the sample searches the whole output from the top, so the order of the lines
      // among themselves is not checked.
      for (std::string actual; !matched && std::getline(output, actual);) {
        std::size_t at = 0;
        matched = std::all_of(pieces.begin(), pieces.end(), [&](const std::string& piece) {
          // at moves behind each piece found, so the next must follow it: "a" and "b" fit "a 1 b"
          // but not "b 1 a". An empty piece, from a blank line or from dots at either end, fits at
          // once.
          const auto where = actual.find(piece, at);
          if (where == std::string::npos) return false;
          at = where + piece.size();
          return true;
        });
      }
      EXPECT_TRUE(matched) << "the README's line\n" << line << "\nis not in the tour's output\n" << r.out;
    }
  }
  // Without a sample in the manual, the loop would have had nothing to compare.
  EXPECT_TRUE(found);
}

// Adds `more` to the YAML text `file`: a top-level section (an unindented "key:" line and what
// follows it) that `file` already has is added to the end of that section; a new one goes last.
std::string continueYaml(const std::string& file, const std::string& more) {
  // Cuts a text into its top-level sections in their order, each with its key line; joined again
  // they give the whole text.
  const auto sections = [](const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;  // key, whole section
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // A line such as "name: x" does not end in a colon, so it opens no section and stays with
      // the one before.
      const bool top = !line.empty() && line[0] != ' ' && line[0] != '#' && line.back() == ':';
      // What stands before the first key, such as a comment, becomes a section with an empty key,
      // so that no line is lost.
      if (top || out.empty()) out.emplace_back(top ? line : "", "");
      out.back().second += line + "\n";
    }
    return out;
  };
  auto merged = sections(file);
  for (const auto& [key, body] : sections(more)) {
    // An empty key matches nothing, so text that stands before the first key of the addition goes
    // to the end as a section of its own.
    auto same =
        std::find_if(merged.begin(), merged.end(), [&](const auto& s) { return !key.empty() && s.first == key; });
    if (same == merged.end()) {
      merged.emplace_back(key, body);
    } else {
      // The key line of the addition is dropped and the rest appended: "textures:" with item b,
      // added to "textures:" with item a, gives one list of a and b. Repeating the key would make
      // it a duplicate in the YAML file.
      same->second += body.substr(body.find('\n') + 1);
    }
  }
  std::string out;
  for (const auto& section : merged) out += section.second;
  return out;
}

// The designer's guide's examples as the files of one world, by path: each YAML example is a file
// named in its first line ("# scenes/menu.yaml"; "(continued)" adds to the file, a list under a
// key it already has joining that list); a bare `components:` list is put on an object of a scene
// of its own. Every scene file is in the world's scene list.
std::map<std::string, std::string> guideWorld() {
  std::ifstream in(fs::path(FERNWAY_SOURCE_DIR) / "docs" / "scene-files.md");
  std::map<std::string, std::string> files;
  std::vector<std::string> extraScenes;
  std::optional<std::string> block;  // the YAML example being read
  bool other = false;                // inside a block of another language
  int lineNumber = 0, opened = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    // A line that is no fence belongs to the YAML example being read; outside of one, the guide's
    // prose and examples in other languages are passed over.
    if (line.rfind("```", 0) != 0) {
      if (block) *block += line + "\n";
      continue;
    }
    // A fence with a language after it opens a block, and a bare one closes it.
    if (line != "```") {
      // A fence opened inside another block would swallow the text up to the next closing one.
      EXPECT_FALSE(block || other) << "scene-files.md:" << lineNumber << " opens a code block inside the one of line "
                                   << opened;
      opened = lineNumber;
      if (line == "```yaml") {
        block = "";
      } else {
        other = true;
      }
      continue;
    }
    // Reached by the closing fence of another language, and by both fences of a block that names
    // none; the text of such blocks is not collected.
    if (other || !block) {
      other = false;
      continue;
    }
    const std::string text = *block;
    block.reset();
    const std::string first = text.substr(0, text.find('\n'));
    if (first.rfind("# ", 0) == 0 && first.find(".yaml") != std::string::npos) {
      // Starts behind "# " and ends with ".yaml": "# scenes/menu.yaml (continued)" gives
      // "scenes/menu.yaml". The 5 is the length of ".yaml" and the 2 that of the skipped start.
      const std::string name = first.substr(2, first.find(".yaml") + 5 - 2);
      if (first.find("(continued)") != std::string::npos) {
        // The first line is cut off so that its comment does not become a section. The examples
        // are taken in the order of the guide, so a continuation has to follow the file it adds
        // to; without one it would become the file itself.
        files[name] = continueYaml(files[name], text.substr(text.find('\n') + 1));
      } else {
        // A second example with the same name and no "(continued)" replaces the first one.
        files[name] = text;
      }
    } else if (first == "components:") {
      std::string indented;
      std::istringstream lines(text);
      // Four blanks put the list level with the "name" key of the object, which makes it a part of
      // that object.
      for (std::string l; std::getline(lines, l);) indented += "    " + l + "\n";
      const std::string name = fmt::format("scenes/fragment{}.yaml", extraScenes.size());
      files[name] = "objects:\n  - name: Example\n" + indented;
      extraScenes.push_back(name);
    } else {
      ADD_FAILURE() << "a YAML example of the guide names no file:\n" << text;
    }
  }
  EXPECT_FALSE(block) << "scene-files.md:" << opened << " opens a code block that is never closed";
  EXPECT_TRUE(files.count("scenes.yaml"));
  for (const auto& [name, text] : files) {
    // Scene files that the list does not name yet are added so that the check loads them too. The
    // entries go to the end of the file, which relies on the scene list being its last section.
    if (name.rfind("scenes/", 0) != 0 || files["scenes.yaml"].find("file: " + name) != std::string::npos) continue;
    // 7 is the length of "scenes/", and 12 is that with the 5 of ".yaml": "scenes/garden.yaml"
    // becomes the scene "Guidegarden".
    files["scenes.yaml"] += fmt::format("  - name: Guide{}\n    file: {}\n", name.substr(7, name.size() - 12), name);
  }
  return files;
}

// The guide's world in a folder of its own (with the shipped models), removed with it.
struct GuideWorldFolder {
  // The guide is read while the folder is made, so a fault in its blocks is reported against the
  // test that asked for the world.
  GuideWorldFolder() : files(guideWorld()) {
    // The tests of one process use the same folder in turn, so what an earlier one may have left
    // is removed first.
    fs::remove_all(dir);
    for (const auto& [name, text] : files) {
      fs::create_directories((dir / name).parent_path());
      std::ofstream(dir / name) << text;
    }
    // The models the guide's examples name are the shipped ones.
    fs::copy(fs::path(FERNWAY_SOURCE_DIR) / "content" / "models", dir / "models");
  }
  ~GuideWorldFolder() { fs::remove_all(dir); }
  const fs::path dir = fs::temp_directory_path() / fmt::format("fernway-guide-world-{}", ::getpid());
  std::map<std::string, std::string> files;
};

// The world must pass --check, every scene of it.
TEST(GuideTest, EveryExampleOfTheSceneGuidePassesTheCheck) {
  const GuideWorldFolder world;
  const RunResult r = run({"--check", "--content", world.dir.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The number of files under scenes/ is the number of "ok" lines expected, so a scene that the
  // check did not load is noticed even when the status is 0.
  const auto scenes = std::count_if(world.files.begin(), world.files.end(),
                                    [](const auto& f) { return f.first.rfind("scenes/", 0) == 0; });
  std::size_t ok = 0;
  for (std::size_t at = r.out.find("ok      "); at != std::string::npos; at = r.out.find("ok      ", at + 1)) ++ok;
  EXPECT_EQ(ok, static_cast<std::size_t>(scenes)) << r.out;
  EXPECT_THAT(r.out, HasSubstr("ok      Meadow"));
  EXPECT_THAT(r.out, HasSubstr("ok      Guidegarden"));
  EXPECT_THAT(r.out, HasSubstr("ok      Guideglade"));
}

// Whether the object is a thing placed in the world (drawn, solid, a body or a character), not the
// ground itself: a mesh collider's object is terrain or a static mesh, whose origin may lie anywhere.
bool placedInTheWorld(const SceneObject& object) {
  bool placed = false;
  for (const auto& c : object.components()) {
    // Returns at once, even if an earlier component had already marked the object as placed: a
    // mesh collider settles the matter wherever it stands in the list.
    if (dynamic_cast<const MeshCollider*>(c.get())) return false;
    const auto* collider = dynamic_cast<const Collider*>(c.get());
    // A trigger is not solid, so an object that has nothing but a trigger is not counted as
    // placed.
    placed = placed || dynamic_cast<const MeshRenderer*>(c.get()) || dynamic_cast<const Rigidbody*>(c.get()) ||
             (collider && !collider->isTrigger);
  }
  return placed;
}

// Every object placed in the guide's examples starts above the ground, not inside it or inside
// another solid collider: looking straight down onto it from above, nothing solid of another
// object comes first (a stone whose centre is in a hill shows only its shadow).
TEST(GuideTest, NoExampleObjectStartsInsideACollider) {
  const GuideWorldFolder world;
  FrameDriver driver(1, 72, nullptr);
  Engine& engine = driver.engine();
  // Loaded straight into an engine, not through run, because the test needs the live objects and
  // the physics world.
  ASSERT_TRUE(loadContent(engine, world.dir.string()));
  int looked = 0;
  for (const SceneList::Entry& entry : engine.sceneList().entries()) {
    ASSERT_TRUE(engine.loadSceneNow(entry.name));
    driver.run([](FrameDriver&) { return true; });
    for (const auto& owned : engine.scene().objects()) {
      const SceneObject& object = *owned;
      // An object switched off by itself or by a parent is neither seen nor solid, so where it
      // lies does not matter yet.
      if (!object.activeInHierarchy() || !placedInTheWorld(object)) continue;
      ++looked;
      const Vec3 at = object.transform().position();
      // The ray starts 100 m above and is 100 m long, so it ends at the object's position and
      // meets what lies over it, not what it stands on.
      const Vec3 above = at + Vec3(0.0f, 100.0f, 0.0f);
      for (const RaycastHit& hit : engine.system<PhysicsWorld>().raycastAll(above, Vec3(0.0f, -1.0f, 0.0f), 100.0f,
                                                                            LayerMask::all(), QueryTriggers::Ignore)) {
        const Transform& other = hit.collider->transform();
        // A parent or a child belongs to the same thing, so a part inside its own whole is no
        // mistake; the object's own colliders are passed over too.
        if (&other == &object.transform() || other.isChildOf(object.transform()) ||
            object.transform().isChildOf(other)) {
          continue;
        }
        // A hit on another object more than 1 mm above this one's position means that something
        // solid covers it. The message gives the depth: a hit at 2.5 m over an object at 2.0 m
        // reads 0.5 m.
        EXPECT_LE(hit.point.y, at.y + 1e-3f)
            << entry.name << ": '" << object.path() << "' at (" << at.x << ", " << at.y << ", " << at.z << ") starts "
            << hit.point.y - at.y << " m inside or under '" << hit.collider->object().path() << "'";
        // The first hit on another object settles the matter, which also keeps the messages to one
        // for each object.
        break;
      }
    }
  }
  // Shows that the guide still has objects to look at; with none, the loops above would pass
  // without a check.
  EXPECT_GT(looked, 5);
}

std::string shippedScript(const std::string& name) {
  return (fs::path(FERNWAY_SOURCE_DIR) / "content" / "scripts" / name).string();
}

// The numbers of the first timeline line that contains `text`, in order.
std::vector<double> numbersOf(const RunResult& r, const std::string& text) {
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) == std::string::npos) continue;
    std::vector<double> out;
    // The form with a decimal point is tried first: if whole numbers came first, "1.25" would be
    // split into 1 and 25.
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
  // The pulse must come in the very frame of the grab, so the times are compared without a
  // tolerance.
  EXPECT_EQ(*grabbed, *pulse);
  EXPECT_LT(*grabbed, *dropped);
  EXPECT_FALSE(r.timeOf("haptics left"));
  // The hand swung 0.06 m up and 0.1 m forward each 0.02 s: 3 and 5 m/s. The first of the two
  // impulses gives 6/7 of that (a window of seven samples), the second as much again.
  const std::vector<double> drop = numbersOf(r, "DropE 'Stone'");
  // Number 0 is the time of the line, 1 to 3 are the place of the release and 4 to 6 the speed
  // along x, y and z. A word with digits added to that log line would shift these places.
  ASSERT_GE(drop.size(), 8u);
  EXPECT_NEAR(drop[4], 0.0, 0.01);
  EXPECT_NEAR(drop[5], 3.0 * 6.0 / 7.0, 0.05);
  EXPECT_NEAR(drop[6], 5.0 * 6.0 / 7.0, 0.05);
  const std::vector<double> landed = numbersOf(r, "'Stone' landed at");
  // Again the time comes first and then the place, so number 3 is z here as well, and number 4 is
  // the distance flown.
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
  // The stone changes hands within one frame, so the drop and the second grab carry the same time.
  EXPECT_EQ(*dropped, *byLeft);
  // With equal times the order shows in the text alone: the right hand's drop must be printed
  // before the left hand's grab.
  EXPECT_LT(r.out.find("DropE 'Stone'"), r.out.find("by 'PlayerRig/TrackingSpace/LeftHandAnchor'"));
  EXPECT_EQ(r.timeOf("haptics left channel: 50 samples starting at 150"), byLeft);
  // The right hand's release afterwards drops nothing.
  EXPECT_EQ(r.out.find("DropE", r.out.find("release PrimaryHandTrigger on RightTouch")), std::string::npos);
  EXPECT_THAT(r.out, HasSubstr("0 warnings, 0 errors"));
}

// --tour plays a world's tour from its own scene and controllers, and says when it is done.
TEST(TourOption, PlaysANamedTourToItsLastStepOrRefusesABadOne) {
  const RunResult played = run({"--tour", "valley-seeds", "--headless", "--seed", "2"});
  EXPECT_EQ(played.status, 0) << played.err;
  EXPECT_THAT(played.out, HasSubstr("scenes MountainValley;"));
  EXPECT_THAT(played.out, HasSubstr("0 warnings, 0 errors"));
  EXPECT_THAT(played.out, HasSubstr("tour: 'valley-seeds' reached its last step at 12.00 s"));

  // A tour brings its own scene and its own input. Naming another scene or a script beside it is
  // therefore refused, and the message for an unknown tour lists those there are.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } refused[] = {
      {{"--tour", "nowhere", "--headless"}, 64, "there is no tour 'nowhere'; the tours are: lake, lake-seeds"},
      {{"--tour", "lake", "--scene", "Meadow", "--headless"}, 64, "starts in 'ForestLake', not in 'Meadow'"},
      {{"--tour", "lake", "--script", FERNWAY_SOURCE_DIR "/content/scripts/plant-go.yaml"}, 64, "excludes"},
  };
  for (const auto& c : refused) {
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.says;
    EXPECT_THAT(r.err, HasSubstr(c.says));
  }
}

}  // namespace
}  // namespace fernway
