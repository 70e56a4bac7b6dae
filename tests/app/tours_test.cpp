// The shipped tours, played on the shipped content as `fernway --tour NAME` plays them, and the
// tour files' errors.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/frame_driver.hpp"
#include "app/tour_file.hpp"
#include "content/content.hpp"
#include "hands/branch_grab_info.hpp"
#include "hands/grab_fixtures.hpp"
#include "hands/grab_object.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/flock/bird_flock.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Distance over the ground only: height is dropped, so an object that just falls straight down has
// moved 0.
float flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// Also read by the suite instantiation below, where gtest lists the tours at start-up: a tour file
// added to the content becomes a test of its own.
const std::string kContent = FERNWAY_SOURCE_DIR "/content";

TEST(ShippedTours, EveryWorldHasAVisitAndASeedTour) {
  const std::vector<std::string> names = tourNames(kContent);
  for (const char* world : {"meadow", "lake", "shore", "valley"}) {
    EXPECT_THAT(names, ::testing::Contains(std::string(world)));
    EXPECT_THAT(names, ::testing::Contains(std::string(world) + "-seeds"));
  }
}

// Each tour reaches its last step with no error and does what it shows: a visit throws the
// stone far, holds up the branch for the birds, tosses what the dispenser offers and teleports the
// rig ahead; a seed tour ends under the night look.
class TourRun : public ::testing::TestWithParam<std::string> {};

TEST_P(TourRun, ReachesItsLastStepWithoutErrorsAndShowsItsActions) {
  auto tour = readTourFile(kContent, GetParam());
  ASSERT_TRUE(tour) << tour.error();
  FrameDriver driver{1, 72, nullptr};
  Engine& engine = driver.engine();
  // The tour's own headset decides which controllers are connected, and this is done before any
  // scene loads or a step plays.
  engine.system<Headset>().simulated().setConnected(controllersOf(tour.value().headset));
  ASSERT_TRUE(loadContent(engine, kContent));
  ASSERT_TRUE(engine.loadSceneNow(tour.value().scene));
  // Steps are copied, not moved, because the tour is still read below for its last step's time.
  for (const ScriptStep& s : tour.value().steps) driver.script().add(s);
  SceneObject* rig = engine.scene().findWithTag("Player");
  ASSERT_NE(rig, nullptr);
  // A copy taken before the run, so the teleport can be measured against it afterwards.
  const Vec3 start = rig->transform().position();
  // One second past the last step lets its effects play out, such as a throw still in flight. The
  // 1e-9 below absorbs rounding in the clock, which could otherwise cost an extra frame.
  const double end = tour.value().lastStep + 1.0;
  driver.run([end](FrameDriver& d) { return d.now() >= end - 1e-9; });

  EXPECT_TRUE(driver.script().finished());
  EXPECT_EQ(driver.timeline().count(TimelineKind::Error), 0u);
  EXPECT_EQ(driver.timeline().count(TimelineKind::Warning), 0u);
  // The name's ending alone picks the checks: a "-seeds" tour must leave the night look on, any
  // other must leave it off and pass the checks of a visit.
  const bool seeds = GetParam().ends_with("-seeds");
  SceneObject* night = engine.scene().findPath("NightLook");
  ASSERT_NE(night, nullptr);
  EXPECT_EQ(night->activeSelf(), seeds) << "only the seed tours fire the time-of-day seed";
  if (!seeds) {
    EXPECT_GT(rig->transform().position().z, start.z + 2.0f) << "the teleport moved the rig ahead";
    SceneObject* stone = engine.scene().findPath("Stone");
    ASSERT_NE(stone, nullptr) << "the thrown stone is back at the root";
    EXPECT_GT(stone->transform().position().z, 5.0f) << "the stone flew";
    // The branch held up in the left hand carries birds on every perch.
    auto* branch = engine.scene().findFirst<BranchGrabInfo>();
    ASSERT_NE(branch, nullptr);
    EXPECT_TRUE(branch->object().getComponent<VRGrabObject>()->isGrabbed);
    for (LandingSpot* perch : branch->object().getComponentsInChildren<LandingSpot>()) {
      EXPECT_TRUE(perch->occupied()) << perch->object().path();
    }
    // What the dispenser held was taken and tossed; a new one waits in its place.
    auto* dispenser = engine.scene().findFirst<VRGrabThrowDispenser>();
    ASSERT_NE(dispenser, nullptr);
    // The waiting copy and the tossed one share this name; only their place in the scene tells
    // them apart.
    const std::string copy = dispenser->dispensingObject->name() + "(Clone)";
    const auto& held = dispenser->object().transform().children();
    EXPECT_EQ(std::count_if(held.begin(), held.end(), [&](Transform* t) { return t->object().name() == copy; }), 1)
        << "a new " << copy << " waits";
    std::size_t tossed = 0;
    for (SceneObject* root : engine.scene().roots()) {
      // Counts only copies at the root and over 1 m away along the ground, so one dropped beneath
      // the dispenser doesn't pass as tossed.
      if (root->name() == copy &&
          flat(root->transform().position(), dispenser->object().transform().position()) > 1.0f) {
        ++tossed;
      }
    }
    EXPECT_EQ(tossed, 1u) << copy;
  }
}

// gtest allows only letters, digits and underscores in these names, so "meadow-seeds" becomes
// "meadow_seeds". Names must stay unique after the change.
std::string testName(const ::testing::TestParamInfo<std::string>& tour) {
  std::string name = tour.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Shipped, TourRun, ::testing::ValuesIn(tourNames(kContent)), testName);

class TourFiles : public ::testing::Test {
 protected:
  TourFiles() {
    // The process id keeps test processes running side by side out of each other's files; the
    // removal below clears what an earlier process with the same id left.
    dir = fs::temp_directory_path() / ("fernway-tours-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "tours");
  }
  ~TourFiles() override { fs::remove_all(dir); }
  // The temporary stream closes at the end of the statement, so the text is on disk before a tour
  // is read.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / "tours" / name) << text; }
  fs::path dir;
};

TEST_F(TourFiles, BrokenOnesAreRefusedWithTheirReason) {
  write("ok.yaml", "scene: Meadow\nheadset: go\nsteps:\n  - {at: 1.0, hold: PrimaryTouchpad, for: 0.1}\n");
  write("noscene.yaml", "steps: []\n");
  write("nosteps.yaml", "scene: Meadow\n");
  write("badheadset.yaml", "scene: Meadow\nheadset: glove\nsteps: []\n");
  write("extra.yaml", "scene: Meadow\nsteps: []\nspeed: 2\n");
  write("badstep.yaml", "scene: Meadow\nsteps:\n  - {at: -1, press: One}\n");
  write("farstep.yaml", "scene: Meadow\nsteps:\n  - {at: 1e9, press: One}\n");
  // The hold's end, 1e308 + 1e308, overflows a double to infinity, and the tour must still be
  // refused. The expected text therefore leaves out the time.
  write("farhold.yaml", "scene: Meadow\nsteps:\n  - {at: 1e308, hold: One, for: 1e308}\n");
  const struct {
    std::string name;
    std::string says;
  } cases[] = {
      {"noscene", "scene"},
      {"nosteps", "steps"},
      {"badheadset", "touch or go, not 'glove'"},
      {"extra", "speed"},
      {"badstep", "negative"},
      {"farstep", "a step's time (1e+09 s) is beyond the limit of a script, 86400 s (a day)"},
      {"farhold", "beyond the limit of a script, 86400 s (a day)"},
      {"missing", "there is no tour 'missing'; the tours are: "},
      {"../scenes/menu", "letters, digits"},
      {"", "letters, digits"},
  };
  // The last three names have no file written for them. "../scenes/menu" and the empty name must
  // fail on their spelling, not as missing tours, so a name can't lead out of the tours folder.
  for (const auto& c : cases) {
    const auto tour = readTourFile(dir.string(), c.name);
    ASSERT_FALSE(tour) << c.name;
    EXPECT_THAT(tour.error(), HasSubstr(c.says)) << c.name;
  }
  const auto ok = readTourFile(dir.string(), "ok");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok.value().scene, "Meadow");
  EXPECT_EQ(ok.value().headset, eHMD::Go);
  EXPECT_EQ(ok.value().steps.size(), 2u) << "a hold is a press and a release";
  // The last step is the release, not the press: 1.0 + 0.1 = 1.1.
  EXPECT_DOUBLE_EQ(ok.value().lastStep, 1.1);
}

}  // namespace
}  // namespace fernway
