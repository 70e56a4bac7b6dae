#include "scene_loader_target.hpp"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "content/content.hpp"
#include "content/engine_setup.hpp"
#include "content/scene_file.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

namespace {

constexpr int kFramesRun = 3;
constexpr unsigned kRunOneIn = 8;  // of the inputs that load

bool hasTwins(const Scene& scene) {
  std::set<std::string> paths;
  for (const auto& o : scene.objects()) {
    if (!paths.insert(o->path()).second) return true;
  }
  return false;
}

// Which loaded inputs also run: a hash, so that an input always does the same.
bool runs(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return hash % kRunOneIn == 0;
}

// One engine for every input, with the shipped content's assets, templates and scene list, so
// that real scenes get past loading; and a scene "Fuzz" that loads the input being run.
struct FuzzEngine {
  Engine engine{1};
  std::string_view input;

  FuzzEngine() {
    setUpEngine(engine);
    if (auto loaded = loadContent(engine, FERNWAY_SOURCE_DIR "/content"); !loaded) {
      std::fprintf(stderr, "the shipped content does not load:\n%s\n", loaded.error().c_str());
      std::abort();
    }
    engine.sceneList().add("Fuzz", [this](Scene& scene) -> Result<void> {
      ContentProblems problems;
      const SceneFileContext context{engine, engine.system<AssetLibrary>(), engine.registry()};
      if (!readSceneText(context, input, "fuzz.yaml", scene, problems)) return Failure{problems.message()};
      return {};
    });
  }
};

}  // namespace

FuzzOutcome fuzzSceneLoader(const std::uint8_t* data, std::size_t size) {
  static FuzzEngine fuzz;
  Engine& engine = fuzz.engine;
  engine.log().clear();
  AssetLibrary& assets = engine.system<AssetLibrary>();
  const SceneFileContext context{engine, assets, engine.registry()};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ContentProblems problems;
  Scene scene(engine, "Fuzz", 0);
  if (!readSceneText(context, text, "fuzz.yaml", scene, problems)) {
    if (problems.empty()) {
      std::fputs("refused without a problem\n", stderr);
      std::abort();
    }
    return FuzzOutcome::Refused;
  }
  const bool ran = runs(text);
  if (ran) {
    fuzz.input = text;
    if (!engine.loadSceneNow("Fuzz")) {
      std::fputs("a scene that was read does not load\n", stderr);
      std::abort();
    }
    for (int i = 0; i < kFramesRun; ++i) engine.runFrame(1.0f / 72.0f);
  }
  // Paths cannot tell siblings of the same name apart, so such a scene cannot be written exactly.
  const FuzzOutcome outcome = ran ? FuzzOutcome::Ran : FuzzOutcome::Read;
  if (hasTwins(scene)) return outcome;
  const std::string written = writeSceneText(scene);
  ContentProblems again;
  Scene copy(engine, "Fuzz", 0);
  if (!readSceneText(context, written, "written.yaml", copy, again)) {
    std::fprintf(stderr, "a written scene does not load again:\n%s\n---\n%s\n", again.message().c_str(),
                 written.c_str());
    std::abort();
  }
  return outcome;
}

}  // namespace fernway
