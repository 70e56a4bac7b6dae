/*
 * Presses the entries of a menu's level loader, runs frames, and checks which scene is live, when
 * it changed, and what the view and the log show. SetUp only registers scene builders; the loader
 * and fade pointers are filled when the Menu builder runs, so a test sets `fadeTime`, calls
 * openMenu and only then presses. A press starts a fade-out and a two-second wait before the load.
 * Other cases stop the loader during the wait, take away its fade object, or name a scene that
 * cannot be loaded, after which the menu must be usable again.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "platform/core/scene_object.hpp"
#include "platform/render/overlay.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/load_failure_notice.hpp"
#include "shell/world_loader.hpp"
#include "testing/case_name.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

class WorldLoaderTest : public EngineFixture {
 protected:
  Overlay& overlay_ = engine.install<Overlay>();
  std::map<std::string, int> builds;
  KOVA_UI_LoadLevel* loader = nullptr;
  ScreenFade* fade = nullptr;
  // Copied into the ScreenFade while Menu is built, so a change after openMenu has no effect on
  // it.
  float fadeTime = 2.0f;

  void SetUp() override {
    engine.sceneList().add("Menu", [this](Scene& s) -> Result<void> {
      SceneObject& fadeObject = s.createObject("Fade");
      fade = &fadeObject.addComponent<ScreenFade>();
      fade->fadeTime = fadeTime;
      SceneObject& menu = s.createObject("Menu");
      loader = &menu.addComponent<KOVA_UI_LoadLevel>();
      loader->SceneName3 = "Forest";
      loader->SceneName5 = "Lake";
      // Never added to the scene list, so LoadLevel6 exercises an unknown scene.
      loader->SceneName6 = "Nowhere";
      loader->fadeObject = Ref<SceneObject>(fadeObject);
      loader->loading = true;  // cleared before the first frame
      return {};
    });
    for (const char* world : {"Forest", "Lake"}) {
      engine.sceneList().add(world, [this, world](Scene&) -> Result<void> {
        // Counts builder runs, which shows a world built twice even though the final scene name
        // would be the same.
        ++builds[world];
        return {};
      });
    }
  }
  void openMenu() {
    ASSERT_TRUE(engine.loadSceneNow("Menu"));
    runFrames(1);
  }
  // Runs frames until the scene changes; the game time at which the load was requested.
  double runUntilLoaded(double limit = 5.0) {
    const std::string start = scene().name();
    const double end = engine.time().time + limit;
    while (scene().name() == start && engine.time().time < end) engine.runFrame(kDt);
    return engine.time().time - kDt;
  }
};

TEST_F(WorldLoaderTest, LoadingIsClearedBeforeTheFirstFrame) {
  openMenu();
  EXPECT_FALSE(loader->loading);
}

TEST_F(WorldLoaderTest, FirstPressWinsOverLaterPresses) {
  openMenu();
  loader->LoadLevel3();
  runFor(0.5);
  loader->LoadLevel5();
  loader->LoadLevel3();
  runUntilLoaded();
  EXPECT_EQ(scene().name(), "Forest");
  EXPECT_EQ(builds["Forest"], 1);
  EXPECT_EQ(builds["Lake"], 0);
}

TEST_F(WorldLoaderTest, PressesInOneFrameStartOneSequence) {
  openMenu();
  loader->LoadLevel5();
  loader->LoadLevel5();
  loader->LoadLevel3();
  // The two later presses, one of them for another world, must not add a sequence of their own.
  EXPECT_EQ(engine.runningSequences(), 1u);
  runUntilLoaded();
  EXPECT_EQ(scene().name(), "Lake");
  EXPECT_EQ(builds["Lake"], 1);
}

class WorldLoaderWaitTest : public WorldLoaderTest, public ::testing::WithParamInterface<float> {};

TEST_P(WorldLoaderWaitTest, ExactlyTwoSecondsPassBetweenFadeOutAndLoadWhateverTheFadeTime) {
  fadeTime = GetParam();
  openMenu();
  runFrames(3);
  const double pressedAt = engine.time().time;
  loader->LoadLevel3();
  EXPECT_TRUE(fade->fading());  // the fade-out began within the press
  const double requestedAt = runUntilLoaded();
  // A timeout cannot pass here: it would give 5.0 - 1/64 = 4.984375. The exact comparison works
  // because frame times are multiples of 1/64.
  EXPECT_DOUBLE_EQ(requestedAt - pressedAt, 2.0);
}

// One fade shorter than the wait, one equal to it, and one still running when the load comes.
INSTANTIATE_TEST_SUITE_P(FadeTimes, WorldLoaderWaitTest, ::testing::Values(0.5f, 2.0f, 5.0f),
                         [](const auto& p) { return caseName(fmt::format("{}s", p.param)); });

TEST_F(WorldLoaderTest, TheScreenFadeCoversTheViewBeforeTheLoad) {
  fadeTime = 1.0f;
  openMenu();
  loader->LoadLevel3();
  // Between the end of the 1 s fade and the load at 2 s, so the view is covered while Menu is
  // still live.
  runFor(1.5);
  EXPECT_EQ(fade->alpha(), 1.0f);
  EXPECT_EQ(scene().name(), "Menu");
}

struct StopCase {
  const char* name;
  bool destroy;
};

class WorldLoaderStopTest : public WorldLoaderTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(WorldLoaderStopTest, StoppingTheLoaderDuringTheWaitMeansNoLoad) {
  openMenu();
  loader->LoadLevel3();
  // Halfway through the two-second wait; the 3 s run below goes well past the moment the load
  // would have come.
  runFor(1.0);
  SceneObject& object = loader->object();
  // Taken before the object goes: the raw `loader` pointer must not be used after a destroy, while
  // the Ref can be tested and turns false.
  Ref<KOVA_UI_LoadLevel> handle(*loader);
  if (GetParam().destroy) {
    engine.destroy(object);
  } else {
    object.setActive(false);
  }
  runFor(3.0);
  EXPECT_EQ(scene().name(), "Menu");
  EXPECT_EQ(builds["Forest"], 0);
  if (!GetParam().destroy) {
    // The stopped sequence never got to clear the flag, so it stays set.
    EXPECT_TRUE(handle->loading);
  } else {
    EXPECT_FALSE(handle);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, WorldLoaderStopTest,
                         ::testing::Values(StopCase{"deactivated", false}, StopCase{"destroyed", true}), byName);

TEST_F(WorldLoaderTest, AMissingFadeObjectEndsThePressWithAnError) {
  openMenu();
  ExpectLog expect(engine, LogLevel::Error, "SceneObject reference is missing");
  loader->fadeObject.reset();
  loader->LoadLevel3();
  runFor(3.0);
  EXPECT_EQ(scene().name(), "Menu");
  EXPECT_EQ(engine.log().count(LogLevel::Error, "SceneObject reference is missing"), 1u);
}

TEST_F(WorldLoaderTest, ButtonsReachTheEntriesByName) {
  openMenu();
  EXPECT_EQ(loader->object().sendMessage("LoadLevel5"), 1);
  runUntilLoaded();
  EXPECT_EQ(scene().name(), "Lake");
}

}  // namespace
}  // namespace fernway::testing

namespace fernway::testing {
namespace {

// A world whose file is broken: the menu fades back in, takes presses again, and says why.
using ::testing::HasSubstr;

// Adds a listed scene whose builder fails, and the service that shows the failure in the live
// scene.
class BrokenWorldTest : public WorldLoaderTest {
 protected:
  void SetUp() override {
    WorldLoaderTest::SetUp();
    engine.install<LoadFailureNotice>();
    engine.sceneList().add("Broken", [](Scene&) -> Result<void> {
      return Failure{"scenes/broken.yaml:7: object 'Sun', field 'Light.color': [9, 93, 100] is out of range: 0 to 1"};
    });
  }
  // Null when no notice is up, which the tests use to see that it has gone.
  const Text* notice() {
    SceneObject* object = scene().findPath(LoadFailureNotice::kObjectName);
    return object ? object->getComponentInChildren<Text>() : nullptr;
  }
};

TEST_F(BrokenWorldTest, TheMenuFadesBackInAndSaysWhatFailed) {
  fadeTime = 1.0f;
  openMenu();
  // Set after openMenu, since `loader` is null until Menu is built.
  loader->SceneName4 = "Broken";
  {
    // The inner scope ends the expectation after the load attempt at 2 s, so the same error logged
    // again later would fail the test.
    ExpectLog expect(engine, LogLevel::Error, "Scene 'Broken' couldn't be loaded: scenes/broken.yaml:7:");
    loader->LoadLevel4();
    runFor(2.1);
  }
  EXPECT_EQ(scene().name(), "Menu");
  ASSERT_NE(notice(), nullptr);
  EXPECT_THAT(notice()->text, HasSubstr("'Broken' could not be loaded"));
  EXPECT_THAT(notice()->text, HasSubstr("field 'Light.color': [9, 93, 100] is out of range"));
  EXPECT_FALSE(loader->loading);
  // The fade back in also takes `fadeTime`, 1 s here, and started about 0.1 s ago.
  runFor(1.1);
  EXPECT_EQ(fade->alpha(), 0.0f) << "the view is clear again";
  runFor(LoadFailureNotice::kShowSeconds);
  EXPECT_EQ(notice(), nullptr) << "the notice goes after a few seconds";
  loader->LoadLevel3();
  runUntilLoaded();
  EXPECT_EQ(scene().name(), "Forest") << "the menu takes presses again";
}

// A button bound to a scene that is not in the list is a failed load too: not a black view for good.
TEST_F(BrokenWorldTest, AnUnknownSceneFadesTheMenuBackInAndSaysSo) {
  fadeTime = 1.0f;
  openMenu();
  {
    ExpectLog expect(engine, LogLevel::Error, "Scene 'Nowhere' couldn't be loaded: it is not in the scene list");
    loader->LoadLevel6();
    runFor(2.1);
  }
  EXPECT_EQ(scene().name(), "Menu");
  // Counts by scene name alone, so a second error about it in other words would show up too.
  EXPECT_EQ(engine.log().count(LogLevel::Error, "'Nowhere'"), 1u);
  ASSERT_NE(notice(), nullptr);
  EXPECT_THAT(notice()->text, HasSubstr("'Nowhere' could not be loaded\nit is not in the scene list"));
  EXPECT_FALSE(loader->loading);
  runFor(1.1);
  EXPECT_EQ(fade->alpha(), 0.0f) << "the view is clear again";
  loader->LoadLevel3();
  runUntilLoaded();
  EXPECT_EQ(scene().name(), "Forest") << "the menu takes presses again";
}

// The prefix naming the scene and the "scenes/meadow.yaml:12: " after it are dropped, as is the
// text from the first line break on ("more"). Colons inside the reason survive, as in "fadeTime':
// expected a number".
TEST(LoadFailureNoticeTest, SaysTheReasonWithoutFileAndLine) {
  EXPECT_EQ(LoadFailureNotice::noticeText("Meadow",
                                          "Scene 'Meadow' couldn't be loaded: scenes/meadow.yaml:12: object "
                                          "'Rig', field 'VRFadeScript.fadeTime': expected a number\nmore"),
            "'Meadow' could not be loaded\nobject 'Rig', field 'VRFadeScript.fadeTime': expected a number\n(the log "
            "has the details)");
  // With no file and line in front, the whole reason is kept.
  EXPECT_EQ(LoadFailureNotice::noticeText("Lake", "Scene 'Lake' couldn't be loaded: build failed"),
            "'Lake' could not be loaded\nbuild failed\n(the log has the details)");
}

}  // namespace
}  // namespace fernway::testing
