// Each shipped world's whole frame headless at 1280×720 on this machine's renderer, split in two:
// the simulation alone (an engine without a renderer: scripts, physics, audio mixing, tweens),
// with its heap allocations per steady frame, and the whole frame with the renderer, with its
// draw calls and triangles. What rendering costs is the second less the first. Past the opening
// fade in both, with the same seed, so the two engines run the same world.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "content/content.hpp"
#include "content/engine_setup.hpp"
#include "gl/gl_api.hpp"
#include "gl/renderer.hpp"
#include "gl/surface.hpp"
#include "platform/core/engine.hpp"
#include "support/allocation_counter.hpp"

namespace fernway::bench {
namespace {

constexpr const char* kWorlds[] = {"Meadow", "ForestLake", "NightShore", "MountainValley"};
constexpr float kStep = 1.0f / 72.0f;

double clockSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct World {
  Engine engine{7};
  std::unique_ptr<gl::HeadlessSurface> surface;
  gl::GlRenderer* renderer = nullptr;

  bool open(benchmark::State& state, bool render) {
    setUpEngine(engine);
    if (render) {
      auto offscreen = gl::HeadlessSurface::create(1280, 720);
      if (!offscreen) {
        state.SkipWithError(("no OpenGL context: " + offscreen.error()).c_str());
        return false;
      }
      surface = std::move(offscreen.value());
      auto r = gl::GlRenderer::create(*surface);
      if (!r) {
        state.SkipWithError(r.error().c_str());
        return false;
      }
      renderer = &engine.install(std::move(r.value()));
    }
    const char* name = kWorlds[state.range(0)];
    Result<void> loaded = loadContent(engine, std::string(FERNWAY_SOURCE_DIR) + "/content");
    if (loaded) loaded = engine.loadSceneNow(name);
    if (!loaded) {
      state.SkipWithError((std::string(name) + " does not load: " + loaded.error()).c_str());
      return false;
    }
    state.SetLabel(name);
    for (int i = 0; i < 200; ++i) engine.runFrame(kStep);
    if (render) gl::glFinish();
    return true;
  }
};

void BM_WorldSimulation(benchmark::State& state) {
  World world;
  if (!world.open(state, false)) return;
  Allocations made;
  for (auto _ : state) {
    const Allocations before = Allocations::now();
    world.engine.runFrame(kStep);
    const Allocations after = Allocations::now() - before;
    made.news += after.news;
    made.mallocs += after.mallocs;
  }
  const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["news/frame"] = static_cast<double>(made.news) / frames;
  state.counters["mallocs/frame"] = static_cast<double>(made.mallocs) / frames;
}
BENCHMARK(BM_WorldSimulation)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WorldWholeFrame(benchmark::State& state) {
  World world;
  if (!world.open(state, true)) return;
  double cpu = 0.0;
  for (auto _ : state) {
    const double start = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    world.engine.runFrame(kStep);
    gl::glFinish();
    cpu += clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
  }
  const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["process_cpu_ms"] = 1e3 * cpu / frames;
  const gl::RenderStats& stats = world.renderer->stats();
  // Mesh and plant draw calls (instanced ones count once), and one a particle system.
  state.counters["draws"] = stats.drawCalls + stats.particlesDrawn;
  state.counters["meshes"] = stats.meshesDrawn;
  state.counters["plants"] = stats.plantsDrawn;
  state.counters["triangles"] = stats.meshTriangles + stats.plantTriangles;
}
BENCHMARK(BM_WorldWholeFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace fernway::bench
