/*
 * Gives content tests a probe component and an engine whose files live in a temporary folder.
 * Probe's describe() ties scene-file keys to its members, and its two methods record their calls
 * so that a test can see what an event did. ContentFixture registers Probe beside the components
 * from setUpEngine, points the asset library at the folder's templates, and deletes the folder
 * when it is destroyed. Tests put files there with write() or skip the disk and load scene text
 * with read().
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "content/engine_setup.hpp"
#include "content/scene_file.hpp"
#include "platform/core/event.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/mesh.hpp"
#include "platform/xr/controller.hpp"
#include "shell/fader/screen_fader.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {

// A component with a field of every kind a scene file can set.
class Probe : public Component {
  FERNWAY_COMPONENT(Probe)

 public:
  bool flag = false;
  int count = 0;
  float speed = 0.0f;
  double precise = 0.0;
  std::string text;
  Vec2 v2{0.0f};
  Vec3 v3{0.0f};
  Vec4 v4{0.0f};
  Color tint;
  Controller hand = Controller::None;
  LayerMask mask;
  std::vector<float> weights;
  std::vector<std::string> names;
  Ref<SceneObject> other;
  Ref<Transform> anchor;
  Ref<VRFadeScript> fader;
  Ref<Probe> twin;
  std::vector<Ref<SceneObject>> targets;
  AssetRef<Mesh> mesh;
  AssetRef<Material> material;
  AssetRef<Template> seedTemplate;
  Event<> onPoke;
  Event<float> onValue;

  // This and the two counters below are left out of describe(), so a scene file has no key for
  // them.
  float received = 0.0f;
  int pokes = 0;
  // Static, so it keeps counting across scenes and tests in one process. Compare it with a value
  // taken beforehand, not with a fixed number.
  static inline int created = 0;

  static void describe(Describer<Probe>& d) {
    d.field("flag", &Probe::flag)
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("precise", &Probe::precise)
        .field("text", &Probe::text)
        .field("v2", &Probe::v2)
        .field("v3", &Probe::v3)
        .field("v4", &Probe::v4)
        .field("tint", &Probe::tint)
        .field("hand", &Probe::hand)
        .field("mask", &Probe::mask)
        .field("weights", &Probe::weights)
        .field("names", &Probe::names)
        .field("other", &Probe::other)
        .field("anchor", &Probe::anchor)
        .field("fader", &Probe::fader)
        .field("twin", &Probe::twin)
        .field("targets", &Probe::targets)
        .field("mesh", &Probe::mesh)
        .field("material", &Probe::material)
        .field("seedTemplate", &Probe::seedTemplate)
        .field("onPoke", &Probe::onPoke)
        .field("onValue", &Probe::onValue)
        .method("Poke", &Probe::Poke)
        .method("Receive", &Probe::Receive);
  }
  void Poke() { ++pokes; }
  void Receive(float v) { received = v; }
  void onCreate() override { ++created; }
};

// An engine with every component class, the probe and an asset library; files go to a
// folder of its own.
class ContentFixture : public EngineFixture {
 protected:
  ContentFixture() {
    setUpEngine(engine);
    engine.registry().add<Probe>();
    assets = &engine.system<AssetLibrary>();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A table's case is named "Cases/Suite.Test/case": its slashes would make nested folders.
    std::string name = std::string("fernway-") + info->test_suite_name() + "-" + info->name();
    // For example, the case IsRefused/twice of Cases/BadFolderTest gets the folder
    // fernway-Cases_BadFolderTest-IsRefused_twice.
    std::replace(name.begin(), name.end(), '/', '_');
    dir = std::filesystem::temp_directory_path() / name;
    // A run that was killed never reached the destructor, so its files are cleared before this
    // test starts.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "templates");
    assets->setTemplateDir((dir / "templates").string());
  }
  ~ContentFixture() override { std::filesystem::remove_all(dir); }

  // Replaces a file already there. The temporary stream closes at the end of its statement, so the
  // text can be read back as soon as this returns.
  void write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative) << text;
  }

  SceneFileContext context() { return {engine, *assets, engine.registry()}; }

  // Reads a scene text into `scene`; the problems' message, empty when it loaded.
  std::string read(const std::string& text, Scene& into) {
    ContentProblems problems;
    const bool ok = readSceneText(context(), text, "test.yaml", into, problems);
    // A failed load must report at least one problem and a successful one none; this lets callers
    // judge the load by the message alone.
    EXPECT_EQ(ok, problems.empty());
    return problems.message();
  }

  AssetLibrary* assets = nullptr;
  std::filesystem::path dir;
};

}  // namespace fernway::testing
