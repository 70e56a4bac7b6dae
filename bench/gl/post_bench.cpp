// What the scene image and its full-screen pass cost: the meadow at 1280×720 on the headless
// software renderer, a drift of mist in view, with each of the filmic tone curve, 4× multisampling,
// FXAA and soft particles on alone, then the curve, multisampling and soft particles together,
// against all off (effects: 1 curve, 2 MSAA, 4 soft particles, 8 FXAA). Per frame: process CPU time
// (every thread: the software rasteriser's too) and wall time, the GPU queue drained each frame.
#include <benchmark/benchmark.h>

#include <ctime>

#include "content/content.hpp"
#include "content/engine_setup.hpp"
#include "gl/gl_api.hpp"
#include "gl/renderer.hpp"
#include "gl/surface.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/particles.hpp"
#include "platform/xr/headset.hpp"
#include "support/headless_renderer.hpp"
#include "support/smoke.hpp"

namespace fernway::bench {
namespace {

enum Effect : int { kNone = 0, kFilmic = 1, kMsaa = 2, kSoft = 4, kFxaa = 8 };

void BM_MeadowWithEffects(benchmark::State& state) {
  const int effects = static_cast<int>(state.range(0));
  Engine engine{7};
  setUpEngine(engine);
  HeadlessRenderer view;
  if (!view.open(state, engine)) return;
  Result<void> loaded = loadContent(engine, std::string(FERNWAY_SOURCE_DIR) + "/content");
  if (loaded) loaded = engine.loadSceneNow("Meadow");
  if (!loaded) {
    state.SkipWithError(("the meadow does not load: " + loaded.error()).c_str());
    return;
  }
  // Mist low over the ground ahead, drawn in every case; only its fade differs.
  SceneObject& mist = engine.scene().createObject("BenchMist");
  mist.transform().setPosition({0.0f, 0.4f, 6.0f});
  ParticleSystem& p = mist.addComponent<ParticleSystem>();
  p.loop = true, p.burst = 40, p.maxParticles = 40, p.lifetime = 1e6f, p.speed = 0.0f, p.radius = 4.0f;
  p.startSize = p.endSize = 1.6f;
  p.startColor = p.endColor = {0.8f, 0.85f, 0.95f, 0.25f};
  p.additive = false;
  p.destroyWhenDone = false;
  p.softFadeDistance = (effects & kSoft) ? 0.8f : 0.0f;
  RenderSettings::of(engine.scene()).toneMapping = (effects & kFilmic) ? ToneMapping::Filmic : ToneMapping::None;
  engine.system<Headset>().setAntiAliasing((effects & kMsaa)   ? AntiAliasing::MSAA4x
                                           : (effects & kFxaa) ? AntiAliasing::FXAA
                                                               : AntiAliasing::Off);
  // Past the opening fade, so the world itself is what is drawn.
  for (int i = 0; i < bench::frames(150); ++i) engine.runFrame(1.0f / 60.0f);
  gl::glFinish();

  double cpu = 0.0, wall = 0.0;
  for (auto _ : state) {
    const double cpuStart = clockSeconds(CLOCK_PROCESS_CPUTIME_ID), wallStart = clockSeconds(CLOCK_MONOTONIC);
    engine.runFrame(1.0f / 60.0f);
    gl::glFinish();
    cpu += clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    wall += clockSeconds(CLOCK_MONOTONIC) - wallStart;
  }
  const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["process_cpu_ms"] = 1e3 * cpu / frames;
  state.counters["wall_ms"] = 1e3 * wall / frames;
  state.counters["particles"] = engine.findSystem<gl::GlRenderer>()->stats().particlesDrawn;
}
BENCHMARK(BM_MeadowWithEffects)
    ->ArgName("effects")
    ->Arg(kNone)
    ->Arg(kFilmic)
    ->Arg(kMsaa)
    ->Arg(kFxaa)
    ->Arg(kSoft)
    ->Arg(kFilmic | kMsaa | kSoft)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(bench::minTime(3.0));

}  // namespace
}  // namespace fernway::bench
