// Each shipped world's whole frame headless at 1280×720 on this machine's renderer, split in two:
// the simulation alone (an engine without a renderer: scripts, physics, audio mixing, tweens),
// with its heap allocations per steady frame, and the whole frame with the renderer, with its
// draw calls and triangles. What rendering costs is the second less the first. Measured from 42 s
// in (past the opening fade and the first moves of the flocks and herds, which size their
// buffers) in both, with the same seed, so the two engines run the same world. Beside them, the
// renderer's cost per eye of the simulated headset at a headset's eye size, drawn as the headset
// backend draws each eye.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>

#include "app/desktop/eye_views.hpp"
#include "content/content.hpp"
#include "content/engine_setup.hpp"
#include "gl/gl_api.hpp"
#include "gl/renderer.hpp"
#include "gl/surface.hpp"
#include "platform/core/engine.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"
#include "support/allocation_counter.hpp"
#include "support/headless_renderer.hpp"
#include "support/smoke.hpp"

namespace fernway::bench {
namespace {

constexpr const char* kWorlds[] = {"Meadow", "ForestLake", "NightShore", "MountainValley"};
constexpr float kStep = 1.0f / 72.0f;

struct World : HeadlessRenderer {
  // The analytics events go to a file, as the program's do.
  std::filesystem::path stateDir =
      std::filesystem::temp_directory_path() / ("fernway-bench-worlds-" + std::to_string(getpid()));
  Engine engine{7};

  ~World() {
    engine.system<Analytics>().flush();
    std::filesystem::remove_all(stateDir);
  }

  bool open(benchmark::State& state, bool render) {
    setUpEngine(engine);
    if (auto opened = engine.system<Analytics>().writeTo(stateDir / "analytics.jsonl", engine.system<Preferences>());
        !opened) {
      state.SkipWithError(opened.error().c_str());
      return false;
    }
    if (render) {
      if (!HeadlessRenderer::open(state, engine)) return false;
    }
    const char* name = kWorlds[state.range(0)];
    Result<void> loaded = loadContent(engine, std::string(FERNWAY_SOURCE_DIR) + "/content");
    if (loaded) loaded = engine.loadSceneNow(name);
    if (!loaded) {
      state.SkipWithError((std::string(name) + " does not load: " + loaded.error()).c_str());
      return false;
    }
    state.SetLabel(name);
    for (int i = 0; i < bench::frames(3000); ++i) engine.runFrame(kStep);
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
BENCHMARK(BM_WorldSimulation)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2.0));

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
BENCHMARK(BM_WorldWholeFrame)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(bench::minTime(2.0));

// One eye a run: left and right in turn, at the size given (width, height), of the frame drawn last.
void BM_WorldEyeView(benchmark::State& state) {
  World world;
  if (!world.open(state, true)) return;
  const auto width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
  unsigned textures[2] = {0, 0};
  gl::glGenTextures(2, textures);
  for (unsigned texture : textures) {
    gl::glBindTexture(GL_TEXTURE_2D, texture);
    gl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  Allocations made;
  double cpu = 0.0;
  {
    EyeRenderer eyes;
    // Each eye's framebuffer is made on its first draw, as on a headset's first frame.
    for (int eye = 0; eye < 2; ++eye) {
      eyes.draw(*world.renderer, world.engine, simulatedEye(eye, aspect), textures[eye], width, height);
    }
    int eye = 0;
    for (auto _ : state) {
      const Allocations before = Allocations::now();
      const double start = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
      eyes.draw(*world.renderer, world.engine, simulatedEye(eye, aspect), textures[eye], width, height);
      gl::glFinish();
      cpu += clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
      const Allocations after = Allocations::now() - before;
      made.news += after.news;
      made.ownMallocs += after.ownMallocs;
      eye = 1 - eye;
    }
  }
  gl::glDeleteTextures(2, textures);
  const auto views = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["process_cpu_ms"] = 1e3 * cpu / views;
  state.counters["news/eye"] = static_cast<double>(made.news) / views;
  state.counters["own_mallocs/eye"] = static_cast<double>(made.ownMallocs) / views;
  state.SetLabel(std::string(kWorlds[state.range(0)]) + " " + std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(BM_WorldEyeView)
    ->ArgsProduct({{0, 1, 2, 3}, {1440}, {1584}})
    ->ArgsProduct({{0, 1, 2, 3}, {720}, {792}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(bench::minTime(2.0));

}  // namespace
}  // namespace fernway::bench
