/*
 * Exercises content loading from the folder down to a running scene: the scene list, links out of
 * the folder, template names, the order of services, button clicks and the fuzz target. The folder
 * tests write files, call loadContent and only then load a scene by name, because some problems
 * surface at the first step and others at the second. kMenu serves both those tests and the button
 * tests, which hand it straight to readSceneText. The last two tests need no fixture: they feed
 * files from the source tree to fuzzSceneLoader.
 */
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

// Both buttons call the same loader: One asks for SceneName1, World, and Two for SceneName2,
// Nowhere. SceneName3 is bound to no button, which separates a check of bindings from a check of
// every entry. Panel stands at (0, 1, 2), so One is there too and Two is at (0, 0.5, 2); the
// pointing tests depend on these positions.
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
  // Only the world scene varies. Menu is listed first and World second, which gives them build
  // indices 0 and 1.
  void writeFolder(const std::string& world) {
    write("scenes.yaml",
          "scenes:\n  - {name: Menu, file: scenes/menu.yaml}\n  - {name: World, file: scenes/world.yaml}\n");
    write("scenes/menu.yaml", kMenu);
    write("scenes/world.yaml", world);
  }
  // Returns the error text for success and failure alike; the tests take an empty string to mean
  // that the folder loaded.
  std::string loadFolder() { return loadContent(engine, dir.string()).error(); }
};

TEST_F(ContentFolderTest, ListsScenesByNameAndBuildIndex) {
  writeFolder("objects: []\n");
  ASSERT_EQ(loadFolder(), "");
  ASSERT_EQ(engine.sceneList().entries().size(), 2u);
  EXPECT_EQ(engine.sceneList().find("World")->buildIndex, 1);
  // Button Two is bound to the unlisted scene, so loading Menu logs this error; the expectation
  // has to be in place before the load.
  ExpectLog unlisted(engine, LogLevel::Error, "whose scene 'Nowhere' is not in the scene list");
  ASSERT_TRUE(engine.loadSceneNow("Menu"));
  EXPECT_EQ(engine.scene().buildIndex(), 0);
}

// A button that can only fail is an error of the scene, which still loads and runs.
TEST_F(ContentFolderTest, SaysWhichBoundWorldsAreMissingFromTheList) {
  writeFolder("objects: []\n");
  ASSERT_EQ(loadFolder(), "");
  ExpectLog unlisted(engine, LogLevel::Error, "whose scene 'Nowhere' is not in the scene list");
  ASSERT_TRUE(engine.loadSceneNow("Menu"));
  // Entry 2 is bound to a button and names no listed scene; entry 3 has no button.
  EXPECT_EQ(engine.log().count(LogLevel::Error), 1u);
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 0u);
  EXPECT_TRUE(engine.log().contains(
      "'Panel/Two' (WorldButton.onClick) is bound to LoadLevel2, whose scene 'Nowhere' is not in the scene list"));
}

TEST_F(ContentFolderTest, ABrokenSceneDuringPlayIsLoggedAndTheCurrentSceneKept) {
  // The misspelt key sits on the fourth line of this text, which is the 4 in the message checked
  // at the end.
  writeFolder("objects:\n  - name: Head\n    components:\n      - {type: VRFadeScript, fadeTme: 1}\n");
  // Loading the folder reports nothing about world.yaml's bad key; that comes out only when the
  // scene itself is loaded.
  ASSERT_EQ(loadFolder(), "");
  ExpectLog unlisted(engine, LogLevel::Error, "whose scene 'Nowhere' is not in the scene list");
  ASSERT_TRUE(engine.loadSceneNow("Menu"));
  ExpectLog expect(engine, LogLevel::Error, "Scene 'World' couldn't be loaded");
  // The frame that follows gives the requested change its chance to happen, and Menu must still be
  // the current scene after it.
  engine.loadScene("World");
  runFrames(1);
  EXPECT_EQ(engine.scene().name(), "Menu");
  EXPECT_TRUE(
      engine.log().contains("Scene 'World' couldn't be loaded: scenes/world.yaml:4: object 'Head', field "
                            "'VRFadeScript.fadeTme': unknown key; did you mean 'fadeTime'?"));
  // The old scene's objects must survive as well as its name.
  EXPECT_NE(engine.scene().findPath("Panel/One"), nullptr);
}

struct BadFolder {
  const char* name;
  std::string list;
  // A part of the expected error, not its full text.
  std::string mentions;
};

class BadFolderTest : public ContentFixture, public ::testing::WithParamInterface<BadFolder> {};

TEST_P(BadFolderTest, IsRefused) {
  write("scenes.yaml", GetParam().list);
  // The one scene file that exists. The case naming scenes/b.yaml therefore fails for a missing
  // file, while those naming scenes/a.yaml must be refused for another reason.
  write("scenes/a.yaml", "objects: []\n");
  const auto loaded = loadContent(engine, dir.string());
  EXPECT_FALSE(loaded);
  EXPECT_THAT(loaded.error(), HasSubstr(GetParam().mentions));
}

// In index_taken, scene A gives no buildIndex and gets its position, 0, so B's explicit 0 collides
// with it.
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

// Binary mode keeps the bytes as stored, without newline translation on platforms that do it. A
// file that cannot be opened gives an empty string.
std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// 16-bit mono at 8 kHz, one sample.
const std::string kOneSampleWav(
    "RIFF\x26\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1F\x00\x00\x80\x3E\x00\x00\x02\x00\x10\x00"
    "data\x02\x00\x00\x00\x00\x00",
    46);

// Each file a content folder is read from, made a symbolic link to a file outside the folder.
struct LinkedFile {
  const char* name;
  std::string link;        // relative to the content folder
  std::string outside;     // what the file outside holds
  std::string world;       // the world scene, when it is not the link
  std::string assets;      // assets.yaml, when it is not the link
  bool refusedWhenLoaded;  // found when the world loads, not when the folder does
};

class LinkedFileTest : public ContentFolderTest, public ::testing::WithParamInterface<LinkedFile> {
 protected:
  // A sibling whose path begins with the whole path of the content folder, so a containment check
  // that merely compared string prefixes would take it for inside. The base constructor has
  // already set dir when this initialiser runs.
  std::filesystem::path outside = dir.string() + "-outside";
  // The base destructor removes only dir, so this second folder needs its own clean-up.
  ~LinkedFileTest() override { std::filesystem::remove_all(outside); }
  // Removes what is at the path first, since writeFolder may have put a regular file there and a
  // symbolic link cannot be created over an existing entry. The target is stored as given, so a
  // relative one resolves from the folder that holds the link.
  void link(const std::string& relative, const std::filesystem::path& target) {
    std::filesystem::create_directories((dir / relative).parent_path());
    std::filesystem::remove(dir / relative);
    std::filesystem::create_symlink(target, dir / relative);
  }
};

TEST_P(LinkedFileTest, ALinkOutOfTheFolderIsRefusedByItsPath) {
  const LinkedFile& c = GetParam();
  writeFolder(c.world.empty() ? "objects: []\n" : c.world);
  if (!c.assets.empty()) write("assets.yaml", c.assets);
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "file") << c.outside;
  link(c.link, outside / "file");
  // The message must quote the link as written relative to the content folder, not the path it
  // leads to.
  const std::string refusal = "'" + c.link + "' links to a file outside the content folder";
  if (!c.refusedWhenLoaded) {
    EXPECT_THAT(loadFolder(), HasSubstr(refusal));
    return;
  }
  // Reached by the template case alone: its refusal comes when World is loaded, because the Probe
  // in that scene names the template Tree.
  ASSERT_EQ(loadFolder(), "");
  const auto loaded = engine.loadSceneNow("World");
  ASSERT_FALSE(loaded);
  EXPECT_THAT(loaded.error(), HasSubstr(refusal));
}

TEST_P(LinkedFileTest, ALinkWithinTheFolderIsFollowed) {
  const LinkedFile& c = GetParam();
  writeFolder(c.world.empty() ? "objects: []\n" : c.world);
  if (!c.assets.empty()) write("assets.yaml", c.assets);
  // The same file, moved into the folder and linked to by a relative path.
  const std::string target = "real-" + std::filesystem::path(c.link).filename().string();
  // For scenes/world.yaml this writes scenes/real-world.yaml, and the link then holds just
  // real-world.yaml, which resolves beside it.
  write((std::filesystem::path(c.link).parent_path() / target).string(), c.outside);
  link(c.link, target);
  ASSERT_EQ(loadFolder(), "");
  EXPECT_TRUE(engine.loadSceneNow("World"));
}

// Each case runs through both tests above, so the same content is refused when its link leads out
// of the folder and accepted when the link stays within.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkedFileTest,
    ::testing::Values(
        LinkedFile{"scene_list", "scenes.yaml",
                   "scenes:\n  - {name: Menu, file: scenes/menu.yaml}\n  - {name: World, file: scenes/world.yaml}\n",
                   "", "", false},
        LinkedFile{"scene", "scenes/world.yaml", "objects: []\n", "", "", false},
        LinkedFile{"assets_file", "assets.yaml", "meshes: []\n", "", "", false},
        LinkedFile{"world_assets_file", "assets/world.yaml", "meshes: []\n", "", "", false},
        LinkedFile{"template", "templates/Tree.yaml", "components: []\n",
                   "objects:\n  - name: Seed\n    components:\n      - {type: Probe, seedTemplate: Tree}\n", "", true},
        LinkedFile{"sound_file", "sounds/wind.wav", kOneSampleWav, "",
                   "clips:\n  - {name: Wind, file: sounds/wind.wav}\n", false}),
    byName);

// The file written first lies one level above the templates folder, exactly where "../secret"
// would lead if names were joined unchecked. The last check makes sure that an ordinary name still
// resolves, so refusing everything would not pass.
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
  const std::vector<ServiceId> expected{ServiceId::Headset,   ServiceId::Physics,     ServiceId::Navigation,
                                        ServiceId::Herd,      ServiceId::Tweens,      ServiceId::Pointer,
                                        ServiceId::Overlay,   ServiceId::Loading,     ServiceId::Audio,
                                        ServiceId::Assets,    ServiceId::LoadNotice,  ServiceId::Preferences,
                                        ServiceId::Analytics, ServiceId::StoreNotice, ServiceId::WorldMotion};
  // The two texts hold the same objects in reverse order, and both runs must match one fixed list,
  // not merely each other.
  for (const std::string* text : {&soundFirst, &rigFirst}) {
    // Emptied so that this pass can register its own text under the same name.
    engine.sceneList().clear();
    // The callback refers to the loop variable text, so it is usable only within this pass; the
    // scene is loaded before the pass ends.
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
  // Registers the menu without a folder on disk and passes its problems on as the load's error. A
  // failed ASSERT here keeps the test body from running, so the tests can take the scene for
  // granted.
  void SetUp() override {
    engine.sceneList().add("Menu", [this](Scene& s) -> Result<void> {
      ContentProblems problems;
      if (readSceneText(context(), kMenu, "menu.yaml", s, problems)) return {};
      return Failure{problems.message()};
    });
    ASSERT_TRUE(engine.loadSceneNow("Menu"));
  }
  // Aims the right hand from (0, 1, 0) at the target, then pulls the trigger. The frame in between
  // lets the pose settle before the press, so the ray is already on target when the trigger goes
  // down. The trigger is not released afterwards.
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
  // One is centred on (0, 1, 2), so this aims a little off its centre and still has to hit.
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
  // Moves Two from (0, 0.5, 2) to (0, 1, 1), straight between the hand and One: the level ray
  // meets Two after about 1 m and One after about 2 m.
  two->transform().setLocalPosition(Vec3(0.0f, 0.0f, -1.0f));
  pointAndPull(Vec3(0.0f, 1.0f, 2.0f));
  // The trigger stays down through these frames, so a button that reacted to the held state
  // instead of the press would log more clicks.
  runFrames(5);
  EXPECT_EQ(engine.log().count(LogLevel::Info, "clicked"), 1u);
  EXPECT_TRUE(engine.log().contains("'Panel/Two' clicked"));
}

// The fuzz target reads inputs among the shipped content, so that mutations of real scenes get
// past loading (and some of them run).
TEST(FuzzTargetTest, ShippedScenesGetPastLoading) {
  const std::filesystem::path folder = std::filesystem::path(FERNWAY_SOURCE_DIR) / "content" / "scenes";
  int read = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const std::string bytes = readBytes(file.path());
    const FuzzOutcome outcome = fuzzSceneLoader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_NE(outcome, FuzzOutcome::Refused) << file.path();
    ++read;
  }
  // Without a minimum, a folder with no files would pass with nothing checked.
  EXPECT_GE(read, 6);
}

// The outcome is discarded, so any result is accepted as long as the call returns; an input that
// crashes the loader takes the test run down with it. The count at the end rules out an empty
// folder.
TEST(FuzzRegressionTest, FoundInputsAreRefusedCleanly) {
  const std::filesystem::path folder =
      std::filesystem::path(FERNWAY_SOURCE_DIR) / "fuzz" / "regressions" / "scene_loader";
  int replayed = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const std::string bytes = readBytes(file.path());
    (void)fuzzSceneLoader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace fernway::testing
