// How long reading the shipped scenes and making procedural assets take.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "content/asset_library.hpp"
#include "content/content.hpp"
#include "content/engine_setup.hpp"
#include "content/procedural.hpp"
#include "content/scene_file.hpp"

namespace fernway {
namespace {

// Times parsing a shipped scene file into objects. Engine setup and the content load happen once,
// before the timed loop, so their cost is left out, and a failed load ends the run before anything
// is timed.
void readScene(benchmark::State& state, const char* file) {
  Engine engine(1);
  const std::string dir = std::string(FERNWAY_SOURCE_DIR) + "/content";
  setUpEngine(engine);
  if (auto loaded = loadContent(engine, dir); !loaded) {
    state.SkipWithError(loaded.error().c_str());
    return;
  }
  const SceneFileContext context{engine, engine.system<AssetLibrary>(), engine.registry()};
  // For "menu.yaml" the path ends in /content/scenes/menu.yaml; the reader gets both this full
  // path and the bare name.
  const std::string path = dir + "/scenes/" + file;
  for (auto _ : state) {
    // A fresh scene and problem list per pass keep objects and errors from piling up across
    // iterations. Both are destroyed inside the loop, so the time includes tearing the scene down.
    Scene scene(engine, "Bench", 0);
    ContentProblems problems;
    if (!readSceneFile(context, path, file, scene, problems)) state.SkipWithError(problems.message().c_str());
  }
}

void BM_ReadMenuScene(benchmark::State& state) { readScene(state, "menu.yaml"); }
BENCHMARK(BM_ReadMenuScene)->Unit(benchmark::kMicrosecond);

void BM_ReadMeadowScene(benchmark::State& state) { readScene(state, "meadow.yaml"); }
BENCHMARK(BM_ReadMeadowScene)->Unit(benchmark::kMicrosecond);

// A scene of `count` boulders placed from the shipped template: unnamed copies (the loader names
// them "Boulder (2)", "Boulder (3)"...) or copies with names of their own. The largest counts are
// near what one file may hold (1 MiB): 50,000 copies do not fit.
void readGeneratedScene(benchmark::State& state, bool named) {
  const auto count = static_cast<int>(state.range(0));
  Engine engine(1);
  const std::string dir = std::string(FERNWAY_SOURCE_DIR) + "/content";
  setUpEngine(engine);
  if (auto loaded = loadContent(engine, dir); !loaded) {
    state.SkipWithError(loaded.error().c_str());
    return;
  }
  // The process id keeps two benchmark processes running at once from writing over each other's
  // file. Later runs in one process reuse the name, and opening the stream truncates the old text.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fernway_bench_scene_" + std::to_string(::getpid()) + ".yaml");
  {
    // The stream lives in its own block so that it is flushed and closed before the first read;
    // otherwise the end of the YAML could still sit in its buffer.
    std::ofstream out(file);
    out << "objects:\n";
    for (int i = 0; i < count; ++i) {
      // An unnamed entry takes 24 bytes with its newline, so 40,000 of them make about 960,000
      // bytes, under the 1,048,576 of 1 MiB, while 50,000 would need 1,200,000. A name adds 9
      // characters and its digits: entry 0 reads {template: Boulder, name: R0}.
      out << "  - {template: Boulder" << (named ? ", name: R" + std::to_string(i) : std::string()) << "}\n";
    }
  }
  const SceneFileContext context{engine, engine.system<AssetLibrary>(), engine.registry()};
  for (auto _ : state) {
    Scene scene(engine, "Bench", 0);
    ContentProblems problems;
    if (!readSceneFile(context, file.string(), "generated.yaml", scene, problems)) {
      state.SkipWithError(problems.message().c_str());
    }
    // Set inside the loop because the scene is gone after each pass; the last pass's value is the
    // one reported.
    state.counters["objects"] = static_cast<double>(scene.objects().size());
  }
  std::filesystem::remove(file);
}

void BM_ReadUnnamedCopies(benchmark::State& state) { readGeneratedScene(state, false); }
BENCHMARK(BM_ReadUnnamedCopies)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_ReadNamedCopies(benchmark::State& state) { readGeneratedScene(state, true); }
BENCHMARK(BM_ReadNamedCopies)->Arg(1000)->Arg(10000)->Arg(25000)->Unit(benchmark::kMillisecond);

// The engine is built and set up within the timed loop, so each load starts with an engine that
// has loaded nothing, and the result includes that setup and the engine's destruction.
void BM_LoadContentFolder(benchmark::State& state) {
  const std::string dir = std::string(FERNWAY_SOURCE_DIR) + "/content";
  for (auto _ : state) {
    Engine engine(1);
    setUpEngine(engine);
    if (auto loaded = loadContent(engine, dir); !loaded) state.SkipWithError(loaded.error().c_str());
  }
}
BENCHMARK(BM_LoadContentFolder)->Unit(benchmark::kMillisecond);

void BM_TerrainMesh(benchmark::State& state) {
  const int resolution = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(procedural::terrain("T", {80, 80}, resolution, 3.0f, 11));
}
BENCHMARK(BM_TerrainMesh)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// Every creature part, hand piece, moon, halo and cloud the shipped worlds generate at load,
// read from their assets files as the loader does.
void BM_GenerateCreaturesAndSky(benchmark::State& state) {
  const std::string dir = std::string(FERNWAY_SOURCE_DIR) + "/content";
  // Parsed once ahead of the loop, so disk reads and YAML parsing of these files stay out of the
  // time.
  std::vector<std::pair<std::string, YAML::Node>> files;
  for (const char* name : {"creatures.yaml", "sky.yaml"})
    files.emplace_back(name, YAML::LoadFile(dir + "/assets/" + name));
  std::size_t vertices = 0;
  for (auto _ : state) {
    // A new library per pass, so no pass can reuse meshes held by the one before.
    AssetLibrary library;
    for (const auto& [name, document] : files) {
      ContentProblems problems;
      if (!library.loadDefinitions(document, name, dir, problems)) state.SkipWithError(problems.message().c_str());
    }
    // Reset per pass so the counter reports one library's vertices, not the sum over all
    // iterations.
    vertices = 0;
    for (const std::string& asset : library.names()) {
      if (auto mesh = library.get<Mesh>(asset)) vertices += mesh->vertices.size();
    }
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_GenerateCreaturesAndSky)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fernway
