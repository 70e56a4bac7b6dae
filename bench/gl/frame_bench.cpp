// Frames per second of the first world (content/) at 1280×720 on the headless software renderer,
// with the process CPU time per frame (every thread: the software rasteriser's too), the wall
// time, draw counts and the fragments that passed the depth test; and the
// CPU time of the renderer's own work per frame: the main thread's CPU time inside render and
// afterRender (walking the scene, uniforms, draw calls, and the part of the software driver that
// runs on the calling thread), with the GPU queue drained before each frame. Time spent waiting
// for the driver's rasteriser threads is not CPU time of this thread and is not counted. Both run
// with the sun's shadows off (shadows:0), hard (1) and soft (2, the world's own setting). Another
// tree's content (FERNWAY_BENCH_CONTENT) sets an older world beside its own renderer.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "content/content.hpp"
#include "content/engine_setup.hpp"
#include "gl/gl_api.hpp"
#include "gl/renderer.hpp"
#include "gl/surface.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/camera.hpp"
#include "platform/xr/headset.hpp"
#include "support/allocation_counter.hpp"
#include "support/headless_renderer.hpp"
#include "support/smoke.hpp"

namespace fernway::bench {
namespace {

double threadSeconds() { return clockSeconds(CLOCK_THREAD_CPUTIME_ID); }

// The source tree's content, or another tree's named by FERNWAY_BENCH_CONTENT: an older world
// drawn by this renderer, to set beside that tree's own renderer.
std::string contentDirectory() {
  const char* other = std::getenv("FERNWAY_BENCH_CONTENT");
  return other && *other ? std::string(other) : std::string(FERNWAY_SOURCE_DIR) + "/content";
}

struct Rig : HeadlessRenderer {
  Engine engine{7};

  // With the world's sun casting `shadows`.
  bool open(benchmark::State& state, LightShadows shadows = LightShadows::Soft) {
    setUpEngine(engine);
    if (!HeadlessRenderer::open(state, engine)) return false;
    // The first world: build index 1 of the shipped scene list (0 is the menu).
    Result<void> loaded = loadContent(engine, contentDirectory());
    const SceneList::Entry* world = loaded ? engine.sceneList().find(1) : nullptr;
    if (loaded && !world) loaded = Failure{"there is no scene with build index 1"};
    if (loaded) loaded = engine.loadSceneNow(world->name);
    if (!loaded) {
      state.SkipWithError(("the first world does not load: " + loaded.error()).c_str());
      return false;
    }
    for (Component* c : engine.scene().components()) {
      if (auto* sun = dynamic_cast<Light*>(c)) {
        sun->shadows = shadows;
        break;
      }
    }
    // Past the opening fade, so the world itself is what is drawn.
    for (int i = 0; i < bench::frames(150); ++i) engine.runFrame(1.0f / 60.0f);
    gl::glFinish();
    return true;
  }
};

// Arguments: whether opaque meshes that share mesh and material are drawn instanced, whether the
// world's Vegetation is drawn, the sun's shadows (0 none, 1 hard, 2 soft), and whether the
// anti-aliasing is the world's (else off): 0, 0, 0, 0 is the renderer before instancing, plants,
// shadows and anti-aliasing; 1, 1, 2, 1 the world as it is shipped.
void BM_FirstWorldFrame(benchmark::State& state) {
  Rig rig;
  if (!rig.open(state, static_cast<LightShadows>(state.range(2)))) return;
  const bool instanced = state.range(0) == 1, plants = state.range(1) == 1, smoothed = state.range(3) == 1;
  rig.renderer->setInstancing(instanced);
  rig.renderer->setVegetation(plants);
  if (!smoothed) rig.engine.system<Headset>().setAntiAliasing(AntiAliasing::Off);
  state.SetLabel(std::string(instanced ? "instanced" : "one draw per mesh") +
                 (plants ? ", with plants" : ", no plants") + (state.range(2) ? ", shadows" : "") +
                 (smoothed ? ", anti-aliased" : ""));
  rig.engine.runFrame(1.0f / 60.0f);
  gl::glFinish();
  unsigned query = 0;
  gl::glGenQueries(1, &query);
  double cpu = 0.0, wall = 0.0;
  std::uint64_t fragments = 0;
  for (auto _ : state) {
    const double cpuStart = clockSeconds(CLOCK_PROCESS_CPUTIME_ID), wallStart = clockSeconds(CLOCK_MONOTONIC);
    gl::glBeginQuery(GL_SAMPLES_PASSED, query);
    rig.engine.runFrame(1.0f / 60.0f);
    gl::glEndQuery(GL_SAMPLES_PASSED);
    gl::glFinish();
    cpu += clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    wall += clockSeconds(CLOCK_MONOTONIC) - wallStart;
    std::uint64_t passed = 0;
    gl::glGetQueryObjectui64v(query, GL_QUERY_RESULT, &passed);
    fragments += passed;
  }
  gl::glDeleteQueries(1, &query);
  const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["process_cpu_ms"] = 1e3 * cpu / frames;
  state.counters["wall_ms"] = 1e3 * wall / frames;
  state.counters["fragments"] = static_cast<double>(fragments) / frames;
  const gl::RenderStats& stats = rig.renderer->stats();
  state.counters["meshes"] = stats.meshesDrawn;
  state.counters["plants"] = stats.plantsDrawn;
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["triangles"] = stats.meshTriangles + stats.plantTriangles;
  state.counters["shadow_casters"] = stats.shadowCasters;
}
BENCHMARK(BM_FirstWorldFrame)
    ->Args({0, 0, 0, 0})
    ->Args({1, 0, 0, 0})
    ->Args({1, 1, 0, 0})
    ->Args({1, 1, 2, 0})
    ->Args({1, 1, 2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(bench::minTime(3.0));

void BM_RendererCpuPerFrame(benchmark::State& state) {
  Rig rig;
  if (!rig.open(state, static_cast<LightShadows>(state.range(0)))) return;
  bench::Allocations allocations;
  for (auto _ : state) {
    gl::glFinish();
    const auto allocationsBefore = bench::Allocations::now();
    const double start = threadSeconds();
    rig.renderer->render(rig.engine);
    rig.renderer->afterRender(rig.engine);
    state.SetIterationTime(threadSeconds() - start);
    const auto made = bench::Allocations::now() - allocationsBefore;
    allocations.news += made.news;
    allocations.mallocs += made.mallocs;
    allocations.ownMallocs += made.ownMallocs;
  }
  const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["news/frame"] = static_cast<double>(allocations.news) / frames;
  state.counters["mallocs/frame"] = static_cast<double>(allocations.mallocs) / frames;
  // Of those, the ones fernway itself asked for; the rest are the GL driver's own.
  state.counters["own_mallocs/frame"] = static_cast<double>(allocations.ownMallocs) / frames;
}
BENCHMARK(BM_RendererCpuPerFrame)
    ->ArgName("shadows")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->MinTime(bench::minTime(3.0));

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Resident memory after 200 and after 2,000 rendered and presented frames: a surface that
// queues frames without bound grows between the two.
void BM_ResidentMemoryOverFrames(benchmark::State& state) {
  Rig rig;
  if (!rig.open(state)) return;
  for (auto _ : state) {
    const auto frame = [&] { rig.engine.runFrame(1.0f / 60.0f); };
    for (int i = 0; i < bench::frames(200); ++i) frame();
    const double after200 = residentMegabytes();
    for (int i = 200; i < bench::frames(2000); ++i) frame();
    const double after2000 = residentMegabytes();
    state.counters["rss_200_MB"] = after200;
    state.counters["rss_2000_MB"] = after2000;
    state.counters["growth"] = after2000 / after200;
  }
}
BENCHMARK(BM_ResidentMemoryOverFrames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace fernway::bench
