// What loading costs: a change from the menu into each world (the main thread's CPU, the load and
// the world's first frame, no renderer), and a start of the program to the menu's first frame drawn
// headless (the process's CPU, every thread, from an empty engine to the finished picture).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/heap_release.hpp"
#include "content/asset_library.hpp"
#include "content/content.hpp"
#include "content/engine_setup.hpp"
#include "gl/gl_api.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/core/engine.hpp"
#include "support/headless_renderer.hpp"

namespace fernway::bench {
namespace {

constexpr const char* kWorlds[] = {"Meadow", "ForestLake", "NightShore", "MountainValley"};
constexpr float kStep = 1.0f / 72.0f;
const std::string kContent = std::string(FERNWAY_SOURCE_DIR) + "/content";

bool loadOrSkip(benchmark::State& state, Result<void> loaded) {
  if (!loaded) state.SkipWithError(loaded.error().c_str());
  return loaded.ok();
}

// Menu -> world, again and again in one engine, as a user goes back and forth; the menu's load
// (which tears the world down) is not timed.
void BM_WorldChange(benchmark::State& state) {
  const char* world = kWorlds[state.range(0)];
  Engine engine{7};
  setUpEngine(engine);
  if (!loadOrSkip(state, loadContent(engine, kContent))) return;
  double firstCpu = -1.0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!loadOrSkip(state, engine.loadSceneNow("Menu"))) return;
    engine.runFrame(kStep);
    state.ResumeTiming();
    const double start = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
    if (!loadOrSkip(state, engine.loadSceneNow(world))) return;
    engine.runFrame(kStep);
    if (firstCpu < 0.0) firstCpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
  }
  state.counters["first_change_ms"] = 1e3 * firstCpu;
  state.SetLabel(world);
}
BENCHMARK(BM_WorldChange)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
BENCHMARK(BM_StartToMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
      for (int frame = 0; frame < 84; ++frame) {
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
    ->ArgsProduct({{12}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace fernway::bench
