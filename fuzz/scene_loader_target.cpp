#include "scene_loader_target.hpp"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "content/engine_setup.hpp"
#include "content/scene_file.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

namespace {

bool hasTwins(const Scene& scene) {
  std::set<std::string> paths;
  for (const auto& o : scene.objects()) {
    if (!paths.insert(o->path()).second) return true;
  }
  return false;
}

}  // namespace

void fuzzSceneLoader(const std::uint8_t* data, std::size_t size) {
  // Reading never makes a scene live, so one engine and library serve every input.
  static Engine engine(1);
  static AssetLibrary& assets = []() -> AssetLibrary& {
    setUpEngine(engine);
    AssetLibrary& library = engine.system<AssetLibrary>();
    library.setTemplateDir(FERNWAY_SOURCE_DIR "/fuzz/templates");
    return library;
  }();
  const SceneFileContext context{engine, assets, engine.registry()};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ContentProblems problems;
  Scene scene(engine, "Fuzz", 0);
  if (!readSceneText(context, text, "fuzz.yaml", scene, problems)) {
    if (problems.empty()) {
      std::fputs("refused without a problem\n", stderr);
      std::abort();
    }
    return;
  }
  // Paths cannot tell siblings of the same name apart, so such a scene cannot be written exactly.
  if (hasTwins(scene)) return;
  const std::string written = writeSceneText(scene);
  ContentProblems again;
  Scene copy(engine, "Fuzz", 0);
  if (!readSceneText(context, written, "written.yaml", copy, again)) {
    std::fprintf(stderr, "a written scene does not load again:\n%s\n---\n%s\n", again.message().c_str(),
                 written.c_str());
    std::abort();
  }
}

}  // namespace fernway
