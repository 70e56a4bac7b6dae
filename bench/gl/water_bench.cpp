// What the water shader costs per pixel: a view at 1280×720 whose lower half is a water plane
// (looking 10 degrees down over it, a clouded day sky behind), drawn with the water shader and
// with the plain blended surface shader it replaces, on the headless software renderer. Reports
// the process CPU time per frame (every thread: the rasteriser's too), the wall time and the
// fragments drawn.
#include <benchmark/benchmark.h>

#include <ctime>

#include "content/engine_setup.hpp"
#include "gl/gl_api.hpp"
#include "gl/renderer.hpp"
#include "gl/surface.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/renderers.hpp"
#include "support/headless_renderer.hpp"
#include "support/smoke.hpp"

namespace fernway::bench {
namespace {

constexpr const char* kShaders[] = {"Standard (Transparent)", "Fernway/Water"};

struct WaterView : HeadlessRenderer {
  Engine engine{7};

  bool open(benchmark::State& state, const char* shader) {
    setUpEngine(engine);
    if (!HeadlessRenderer::open(state, engine)) return false;
    Scene& scene = engine.scene();
    SceneObject& eye = scene.createObject("Camera");
    eye.transform().setPosition({0.0f, 1.6f, 0.0f});
    eye.transform().setEulerAngles({10.0f, 0.0f, 0.0f});
    eye.addComponent<Camera>().clearFlags = CameraClear::Skybox;
    SceneObject& sun = scene.createObject("Sun");
    sun.transform().setEulerAngles({40.0f, 160.0f, 0.0f});
    sun.addComponent<Light>();
    auto sky = std::make_shared<Material>(Shader::find("Skybox/Gradient"), "Sky");
    sky->setColor("_TopColor", {0.26f, 0.46f, 0.72f, 1.0f});
    sky->setColor("_HorizonColor", {0.78f, 0.88f, 0.90f, 1.0f});
    sky->setColor("_SunColor", {1.0f, 0.95f, 0.85f, 1.0f});
    sky->setFloat("_CloudCover", 0.45f);
    RenderSettings& settings = RenderSettings::of(scene);
    settings.skybox = sky;
    settings.fog = true;
    settings.fogDensity = 0.01f;
    auto water = std::make_shared<Material>(Shader::find(shader), "Water");
    water->setColor({0.06f, 0.15f, 0.16f, 0.9f});
    auto plane = std::make_shared<Mesh>("Water");
    const float s = 500.0f;
    plane->vertices = {{-s, 0, -s}, {-s, 0, s}, {s, 0, s}, {s, 0, -s}};
    plane->normals.assign(4, kUp);
    plane->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    plane->indices = {0, 1, 2, 0, 2, 3};
    SceneObject& lake = scene.createObject("Lake");
    lake.addComponent<MeshFilter>().sharedMesh = plane;
    lake.addComponent<MeshRenderer>().sharedMaterial = water;
    state.SetLabel(shader);
    for (int i = 0; i < 30; ++i) engine.runFrame(1.0f / 72.0f);
    gl::glFinish();
    return true;
  }
};

void BM_WaterView(benchmark::State& state) {
  WaterView view;
  if (!view.open(state, kShaders[state.range(0)])) return;
  unsigned query = 0;
  gl::glGenQueries(1, &query);
  double cpu = 0.0;
  std::uint64_t fragments = 0;
  for (auto _ : state) {
    const double start = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    gl::glBeginQuery(GL_SAMPLES_PASSED, query);
    view.engine.runFrame(1.0f / 72.0f);
    gl::glEndQuery(GL_SAMPLES_PASSED);
    gl::glFinish();
    cpu += clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    std::uint64_t passed = 0;
    gl::glGetQueryObjectui64v(query, GL_QUERY_RESULT, &passed);
    fragments += passed;
  }
  gl::glDeleteQueries(1, &query);
  const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["process_cpu_ms"] = 1e3 * cpu / frames;
  state.counters["fragments"] = static_cast<double>(fragments) / frames;
}
BENCHMARK(BM_WaterView)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::minTime(2.0));

}  // namespace
}  // namespace fernway::bench
