// What loading costs: a change from the menu into each world (the main thread's CPU, the load and
// the world's first frame, no renderer), and a start of the program to the menu's first frame drawn
// headless (the process's CPU, every thread, from an empty engine to the finished picture).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/heap_release.hpp"
#include "content/asset_library.hpp"
#include "content/content.hpp"
#include "content/engine_setup.hpp"
#include "gl/gl_api.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/core/engine.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "support/headless_renderer.hpp"
#include "support/smoke.hpp"

namespace fernway::bench {
namespace {

constexpr const char* kWorlds[] = {"Meadow", "ForestLake", "NightShore", "MountainValley"};
constexpr float kStep = 1.0f / 72.0f;
const std::string kContent = std::string(FERNWAY_SOURCE_DIR) + "/content";

bool loadOrSkip(benchmark::State& state, Result<void> loaded) {
  if (!loaded) state.SkipWithError(loaded.error().c_str());
  return loaded.ok();
}

// The main thread's CPU over a change from the menu into `world` and the world's first frame; the
// menu's load (which tears the world down) is not counted.
double changeInto(Engine& engine, const char* world, benchmark::State& state) {
  if (!loadOrSkip(state, engine.loadSceneNow("Menu"))) return -1.0;
  engine.runFrame(kStep);
  const double start = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
  if (!loadOrSkip(state, engine.loadSceneNow(world))) return -1.0;
  engine.runFrame(kStep);
  return clockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

// Menu -> world, again and again in one engine, as a user goes back and forth. `first_change_ms`
// is the first change of a run: with nothing kept (0), or with the world's navigation mesh in the
// cache folder from an earlier run (1).
void BM_WorldChange(benchmark::State& state) {
  const char* world = kWorlds[state.range(0)];
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("fernway-bench-loads-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  const auto engineWithContent = [&](std::unique_ptr<Engine>& engine) {
    engine = std::make_unique<Engine>(7);
    setUpEngine(*engine);
    if (state.range(1)) engine->system<NavMesh>().cache().useFolder(folder);
    return loadOrSkip(state, loadContent(*engine, kContent));
  };
  std::unique_ptr<Engine> engine;
  if (state.range(1)) {
    if (!engineWithContent(engine) || changeInto(*engine, world, state) < 0.0) return;
  }
  if (!engineWithContent(engine)) return;
  const double first = changeInto(*engine, world, state);
  for (auto _ : state) {
    const double cpu = changeInto(*engine, world, state);
    if (cpu < 0.0) return;
    state.SetIterationTime(cpu);
  }
  std::filesystem::remove_all(folder);
  state.counters["first_change_ms"] = 1e3 * first;
  state.SetLabel(world);
}
BENCHMARK(BM_WorldChange)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(bench::minTime(1.0));

void BM_StartToMenuFrame(benchmark::State& state) {
  double cpu = 0.0;
  for (auto _ : state) {
    const double start = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    {
      Engine engine{7};
      setUpEngine(engine);
      HeadlessRenderer headless;
      if (!headless.open(state, engine)) return;
      if (!loadOrSkip(state, loadContent(engine, kContent))) return;
      if (!loadOrSkip(state, engine.loadSceneNow("Menu"))) return;
      engine.runFrame(kStep);
      gl::glFinish();
      cpu += clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  const auto runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["process_cpu_ms"] = 1e3 * cpu / runs;
}
BENCHMARK(BM_StartToMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::iterations(5));

long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Menu -> world -> menu, drawn headless at 1280x720 (84 frames, 1.2 s, in each) or not drawn,
// `rounds` times, with the heap given back a second after each load as the program does, or not:
// the resident memory after the second round and after the last, and what it grew by per round.
void BM_WorldChangesResident(benchmark::State& state) {
  const auto rounds = static_cast<int>(state.range(0));
  const bool render = state.range(1) != 0;
  const bool release = state.range(2) != 0;
  for (auto _ : state) {
    Engine engine{7};
    setUpEngine(engine);
    HeadlessRenderer headless;
    if (render && !headless.open(state, engine)) return;
    if (!loadOrSkip(state, loadContent(engine, kContent))) return;
    // The music is made on demand: made here, it does not grow the figures of the first rounds.
    for (const std::string& name : engine.system<AssetLibrary>().names()) {
      if (auto clip = engine.system<AssetLibrary>().get<AudioClip>(name)) clip->makeSamples();
    }
    HeapRelease heap;
    const auto visit = [&](const char* scene) {
      if (!loadOrSkip(state, engine.loadSceneNow(scene))) return false;
      for (int frame = 0; frame < bench::frames(84); ++frame) {
        engine.runFrame(kStep);
        if (release) heap.afterFrame(engine);
      }
      return true;
    };
    long afterSecond = 0;
    for (int round = 0; round < rounds; ++round) {
      if (!visit("Menu") || !visit(kWorlds[round % 4])) return;
      if (render) gl::glFinish();
      if (round == 1) afterSecond = residentKb();
    }
    if (!visit("Menu")) return;
    const long atEnd = residentKb();
    state.counters["rss_after_2_mb"] = static_cast<double>(afterSecond) / 1024.0;
    state.counters["rss_at_end_mb"] = static_cast<double>(atEnd) / 1024.0;
    state.counters["kb_per_round"] = static_cast<double>(atEnd - afterSecond) / (rounds - 2);
  }
}
BENCHMARK(BM_WorldChangesResident)
    ->ArgsProduct({{bench::smokeRun() ? 3 : 12}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace fernway::bench
