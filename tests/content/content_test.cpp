#include <gmock/gmock.h>

#include "../../fuzz/scene_loader_target.hpp"
#include "content/content.hpp"
#include "content_fixture.hpp"
#include "platform/ui/world_button.hpp"
#include "platform/xr/headset.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/world_loader.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

using ::testing::HasSubstr;

constexpr const char* kMenu = R"(objects:
  - name: Fade
    components:
      - {type: ScreenFade, fadeTime: 0.5}
  - name: Loader
    components:
      - type: KOVA_UI_LoadLevel
        SceneName1: World
        SceneName2: Nowhere
        SceneName3: AlsoNowhere
        fadeObject: Fade
  - name: Panel
    position: [0, 1, 2]
    children:
      - name: One
        components:
          - type: WorldButton
            onClick: [{target: Loader, component: KOVA_UI_LoadLevel, method: LoadLevel1}]
      - name: Two
        position: [0, -0.5, 0]
        components:
          - type: WorldButton
            onClick: [{target: Loader, component: KOVA_UI_LoadLevel, method: LoadLevel2}]
)";

class ContentFolderTest : public ContentFixture {
 protected:
  void writeFolder(const std::string& world) {
    write("scenes.yaml",
          "scenes:\n  - {name: Menu, file: scenes/menu.yaml}\n  - {name: World, file: scenes/world.yaml}\n");
    write("scenes/menu.yaml", kMenu);
    write("scenes/world.yaml", world);
  }
  std::string loadFolder() { return loadContent(engine, dir.string()).error(); }
};

TEST_F(ContentFolderTest, ListsScenesByNameAndBuildIndex) {
  writeFolder("objects: []\n");
  ASSERT_EQ(loadFolder(), "");
  ASSERT_EQ(engine.sceneList().entries().size(), 2u);
  EXPECT_EQ(engine.sceneList().find("World")->buildIndex, 1);
  ASSERT_TRUE(engine.loadSceneNow("Menu"));
  EXPECT_EQ(engine.scene().buildIndex(), 0);
}

TEST_F(ContentFolderTest, WarnsOfBoundWorldsMissingFromTheList) {
  writeFolder("objects: []\n");
  ASSERT_EQ(loadFolder(), "");
  ASSERT_TRUE(engine.loadSceneNow("Menu"));
  // Entry 2 is bound to a button and names no listed scene; entry 3 has no button.
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
  EXPECT_TRUE(engine.log().contains(
      "'Panel/Two' (WorldButton.onClick) is bound to LoadLevel2, whose scene 'Nowhere' is not in the scene list"));
}

TEST_F(ContentFolderTest, ABrokenSceneDuringPlayIsLoggedAndTheCurrentSceneKept) {
  writeFolder("objects:\n  - name: Head\n    components:\n      - {type: VRFadeScript, fadeTme: 1}\n");
  ASSERT_EQ(loadFolder(), "");
  ASSERT_TRUE(engine.loadSceneNow("Menu"));
  ExpectLog expect(engine, LogLevel::Error, "Scene 'World' couldn't be loaded");
  engine.loadScene("World");
  runFrames(1);
  EXPECT_EQ(engine.scene().name(), "Menu");
  EXPECT_TRUE(
      engine.log().contains("Scene 'World' couldn't be loaded: scenes/world.yaml:4: object 'Head', field "
                            "'VRFadeScript.fadeTme': unknown key; did you mean 'fadeTime'?"));
  EXPECT_NE(engine.scene().findPath("Panel/One"), nullptr);
}

struct BadFolder {
  const char* name;
  std::string list;
  std::string mentions;
};

class BadFolderTest : public ContentFixture, public ::testing::WithParamInterface<BadFolder> {};

TEST_P(BadFolderTest, IsRefused) {
  write("scenes.yaml", GetParam().list);
  write("scenes/a.yaml", "objects: []\n");
  const auto loaded = loadContent(engine, dir.string());
  EXPECT_FALSE(loaded);
  EXPECT_THAT(loaded.error(), HasSubstr(GetParam().mentions));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFolderTest,
    ::testing::Values(
        BadFolder{"missing_file", "scenes:\n  - {name: A, file: scenes/b.yaml}\n",
                  "scenes.yaml:2: the file 'scenes/b.yaml' of scene 'A' does not exist"},
        BadFolder{"outside", "scenes:\n  - {name: A, file: ../a.yaml}\n", "must be a path inside the content folder"},
        BadFolder{"absolute", "scenes:\n  - {name: A, file: /etc/passwd}\n",
                  "must be a path inside the content folder"},
        BadFolder{"twice", "scenes:\n  - {name: A, file: scenes/a.yaml}\n  - {name: A, file: scenes/a.yaml}\n",
                  "listed twice"},
        BadFolder{"index_taken",
                  "scenes:\n  - {name: A, file: scenes/a.yaml}\n  - {name: B, file: scenes/a.yaml, buildIndex: 0}\n",
                  "already taken"},
        BadFolder{"empty", "scenes: []\n", "'scenes' is a list"}),
    byName);

TEST_F(ContentFixture, TemplateNamesCannotLeaveTheTemplateFolder) {
  write("secret.yaml", "components: []\n");
  EXPECT_EQ(assets->templateFile("../secret"), "");
  EXPECT_EQ(assets->templateFile("/tmp/secret"), "");
  write("templates/Tree.yaml", "components: []\n");
  EXPECT_NE(assets->templateFile("Tree"), "");
}

// Services used to come into being when a component first asked for one, so the scene's object
// order decided their order in each phase.
class ServiceOrderTest : public ContentFixture {};

TEST_F(ServiceOrderTest, ScenesThatCreateTheirObjectsInAnotherOrderRunTheSameServiceOrder) {
  const std::string soundFirst = R"(objects:
  - {name: Sound, components: [{type: AudioSource}]}
  - {name: Rock, components: [{type: BoxCollider}, {type: Rigidbody}]}
  - {name: Button, components: [{type: WorldButton}]}
  - {name: Rig, components: [{type: CameraRig}]}
)";
  const std::string rigFirst = R"(objects:
  - {name: Rig, components: [{type: CameraRig}]}
  - {name: Button, components: [{type: WorldButton}]}
  - {name: Rock, components: [{type: BoxCollider}, {type: Rigidbody}]}
  - {name: Sound, components: [{type: AudioSource}]}
)";
  const std::vector<ServiceId> expected{
      ServiceId::Headset,     ServiceId::Physics,   ServiceId::Navigation, ServiceId::Herd,   ServiceId::Tweens,
      ServiceId::Pointer,     ServiceId::Overlay,   ServiceId::Audio,      ServiceId::Assets, ServiceId::LoadNotice,
      ServiceId::Preferences, ServiceId::Analytics, ServiceId::StoreNotice};
  for (const std::string* text : {&soundFirst, &rigFirst}) {
    engine.sceneList().clear();
    engine.sceneList().add("S", [&](Scene& s) -> Result<void> {
      const std::string problems = read(*text, s);
      if (problems.empty()) return {};
      return Failure{problems};
    });
    ASSERT_TRUE(engine.loadSceneNow("S"));
    runFrames(2);
    EXPECT_EQ(engine.installedServices(), expected);
  }
}

class WorldButtonTest : public ContentFixture {
 protected:
  void SetUp() override {
    engine.sceneList().add("Menu", [this](Scene& s) -> Result<void> {
      ContentProblems problems;
      if (readSceneText(context(), kMenu, "menu.yaml", s, problems)) return {};
      return Failure{problems.message()};
    });
    ASSERT_TRUE(engine.loadSceneNow("Menu"));
  }
  void pointAndPull(const Vec3& target) {
    SimulatedHeadset& d = engine.system<Headset>().simulated();
    const Vec3 hand(0.0f, 1.0f, 0.0f);
    d.setHandPose(Controller::RightTouch, hand, lookRotation(target - hand));
    runFrames(1);
    d.setButton(Controller::RightTouch, Button::PrimaryIndexTrigger, true);
    runFrames(1);
  }
  KOVA_UI_LoadLevel& loader() { return *engine.scene().findPath("Loader")->getComponent<KOVA_UI_LoadLevel>(); }
};

TEST_F(WorldButtonTest, TriggerWhilePointingClicksTheButtonAndRunsItsBinding) {
  pointAndPull(Vec3(0.1f, 1.05f, 2.0f));
  EXPECT_TRUE(loader().loading);
  EXPECT_TRUE(engine.log().contains("World button 'Panel/One' clicked"));
  EXPECT_TRUE(engine.scene().findPath("Fade")->getComponent<ScreenFade>()->fading());
}

TEST_F(WorldButtonTest, PointingBesideTheButtonsClicksNothing) {
  pointAndPull(Vec3(1.0f, 1.0f, 2.0f));
  EXPECT_FALSE(loader().loading);
  EXPECT_FALSE(engine.log().contains("clicked"));
}

TEST_F(WorldButtonTest, HoldingTheTriggerClicksOnceAndOnlyTheNearestButton) {
  // A ray through both buttons (the lower one is nearer along this slope) clicks one of them.
  auto* two = engine.scene().findPath("Panel/Two")->getComponent<WorldButton>();
  two->transform().setLocalPosition(Vec3(0.0f, 0.0f, -1.0f));
  pointAndPull(Vec3(0.0f, 1.0f, 2.0f));
  runFrames(5);
  EXPECT_EQ(engine.log().count(LogLevel::Info, "clicked"), 1u);
  EXPECT_TRUE(engine.log().contains("'Panel/Two' clicked"));
}

TEST(FuzzRegressionTest, FoundInputsAreRefusedCleanly) {
  const std::filesystem::path folder = std::filesystem::path(FERNWAY_SOURCE_DIR) / "fuzz" / "regressions";
  int replayed = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(file.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fuzzSceneLoader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace fernway::testing
