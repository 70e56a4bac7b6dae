// CPU time per frame of a world's ambient components: 4 heaving water meshes of 1,000 vertices,
// 50 objects that face the camera and 20 scrolling materials, with the heap allocations of each
// steady frame (malloc, calloc and realloc counted, which also catches operator new); and the
// upload of the four rewritten meshes to the GPU, in place.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "environment/ambient_motion.hpp"
#include "environment/facing.hpp"
#include "gl/gl_api.hpp"
#include "gl/gpu_cache.hpp"
#include "gl/surface.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/camera.hpp"
#include "platform/tween/tweens.hpp"
#include "support/allocation_counter.hpp"
#include "support/smoke.hpp"

namespace fernway::bench {
namespace {

// 40 × 25 = 1,000 vertices, 0.1 apart.
AssetRef<Mesh> waterGrid() {
  auto m = std::make_shared<Mesh>("Water");
  const int w = 40, h = 25;
  for (int z = 0; z < h; ++z) {
    for (int x = 0; x < w; ++x)
      m->vertices.emplace_back(0.1f * static_cast<float>(x), 0.0f, 0.1f * static_cast<float>(z));
  }
  // The last row and column start no cell, since i + s would run past the grid and i + 1 would
  // wrap to the next row. That leaves 39 × 24 = 936 cells of two triangles, 5,616 indices.
  for (int z = 0; z + 1 < h; ++z) {
    for (int x = 0; x + 1 < w; ++x) {
      // Here i is the cell's first corner and s the step to the next row. The first cell gives 0,
      // 40, 1 and 1, 40, 41, both wound so that they face up, in line with the normals below.
      const auto i = static_cast<std::uint32_t>(z * w + x), s = static_cast<std::uint32_t>(w);
      m->indices.insert(m->indices.end(), {i, i + s, i + 1, i + 1, i + s, i + s + 1});
    }
  }
  m->normals.assign(m->vertices.size(), kUp);
  return m;
}

struct World {
  Engine engine{3};
  // Points at components the scene owns, so it is valid only while this world and its ponds exist.
  std::vector<MeshFilter*> water;

  explicit World(bool withFacingTweens) {
    engine.install<Tweens>();
    Scene& scene = engine.scene();
    SceneObject& camera = scene.createObject("Head");
    camera.setTag("MainCamera");
    camera.transform().setPosition(Vec3(0.0f, 1.6f, 0.0f));
    camera.addComponent<Camera>();
    // The four filters are all given this one grid. The water list keeps filters rather than
    // meshes, so later code uses whichever mesh a filter holds by then.
    const AssetRef<Mesh> grid = waterGrid();
    for (int i = 0; i < 4; ++i) {
      SceneObject& o = scene.createObject("Pond");
      o.transform().setPosition(Vec3(static_cast<float>(i) * 5.0f, 0.0f, 8.0f));
      auto& filter = o.addComponent<MeshFilter>();
      filter.sharedMesh = grid;
      o.addComponent<MeshRenderer>();
      o.addComponent<KOVA_Waves>();
      water.push_back(&filter);
    }
    for (int i = 0; i < 50; ++i) {
      SceneObject& o = scene.createObject("Sign");
      // Rows of ten, one unit apart; i / 10 is integer division on purpose. Sign 23 stands at x =
      // -2, z = 6.
      o.transform().setPosition(Vec3(static_cast<float>(i % 10) - 5.0f, 0.0f, 4.0f + static_cast<float>(i / 10)));
      // Signs 0–19 and 20–34 are the same in both setups. Signs 35–39 are Facing with tweens and
      // FacingAsset without, and 40–49 are FacingAsset either way, so the total stays 50.
      if (i < 20) {
        o.addComponent<KOVA_CameraFacing>();
      } else if (i < 35) {
        o.addComponent<LookAtCamera>();
      } else if (withFacingTweens && i < 40) {
        auto& f = o.addComponent<Facing>();
        f.facePlayer = true;
        f.isFacing = true;
      } else {
        auto& f = o.addComponent<FacingAsset>();
        f.alwaysFace = true;
        f.limitX = true;
      }
    }
    for (int i = 0; i < 20; ++i) {
      SceneObject& o = scene.createObject("Flow");
      // Each object gets a material of its own, so scrolling one does not move another's texture.
      o.addComponent<MeshRenderer>().sharedMaterial = std::make_shared<Material>();
      if (i < 7) {
        auto& a = o.addComponent<Animate>();
        a.texture1Speed = Vec2(1.0f, 0.0f);
        a.bumpMap2Speed = Vec2(0.0f, -0.5f);
      } else if (i < 14) {
        o.addComponent<Waterfall_Scroll_Quest>();
      } else {
        o.addComponent<StandardWater>().currentSpeed = Vec2(0.1f, 0.05f);
      }
    }
    // Must match the step passed to runFrame. With a fixed step of 0.02 s, for example, some
    // frames of 0.0139 s would run no wave step and the frame costs would be uneven.
    engine.time().fixedDeltaTime = 1.0f / 72.0f;  // one wave step per frame
    // Warm-up, so that what is allocated in the first frames is not counted as steady cost.
    for (int i = 0; i < bench::frames(300); ++i) engine.runFrame(1.0f / 72.0f);
  }
};

void runEnvironment(benchmark::State& state, bool withFacingTweens) {
  World world(withFacingTweens);
  long calls = 0;
  for (auto _ : state) {
    const auto before = bench::Allocations::now();
    world.engine.runFrame(1.0f / 72.0f);
    calls += (bench::Allocations::now() - before).mallocs;
  }
  // An average over the iterations: one allocation every ten frames shows as 0.1.
  state.counters["heap_calls_per_frame"] =
      benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
}

void BM_EnvironmentFrame(benchmark::State& state) { runEnvironment(state, false); }
BENCHMARK(BM_EnvironmentFrame)->Unit(benchmark::kMicrosecond);

// Five of the facers as Facing, which starts a tween per frame each.
void BM_EnvironmentFrameWithFacingTweens(benchmark::State& state) { runEnvironment(state, true); }
BENCHMARK(BM_EnvironmentFrameWithFacingTweens)->Unit(benchmark::kMicrosecond);

void BM_WaveVertexUpload(benchmark::State& state) {
  // Declared before the world and the cache, so it is destroyed after them and the GL context is
  // still there when the cache goes.
  auto offscreen = gl::HeadlessSurface::create(64, 64);
  if (!offscreen) {
    state.SkipWithError(("no OpenGL context: " + offscreen.error()).c_str());
    return;
  }
  World world(false);
  int uploads = 0;
  gl::GpuCache cache(uploads);
  // The first pass fills the cache, and the glFinish after it waits for that work, so the loop
  // times updates of meshes already there.
  for (MeshFilter* f : world.water) cache.mesh(f->sharedMesh);
  gl::glFinish();
  long calls = 0, news = 0;
  for (auto _ : state) {
    // No engine frame runs in this loop, so nothing moves the waves; the mark stands in for a wave
    // step's rewrite. It lies outside the allocation count but inside the timing.
    for (MeshFilter* f : world.water) f->sharedMesh->markVerticesChanged();
    const auto before = bench::Allocations::now();
    for (MeshFilter* f : world.water) cache.mesh(f->sharedMesh);
    // Waits for the GPU, so the time covers the finished uploads and not just queuing them.
    gl::glFinish();
    const auto made = bench::Allocations::now() - before;
    calls += made.mallocs;
    news += made.news;
  }
  const auto perIteration = [&](long n) {
    return benchmark::Counter(static_cast<double>(n) / static_cast<double>(state.iterations()));
  };
  // malloc from the GL driver shows in the first and not in the second.
  state.counters["heap_calls_per_upload_of_4"] = perIteration(calls);
  state.counters["new_calls_per_upload_of_4"] = perIteration(news);
  // A total for the run, not reset after the first fill and not divided by the iterations as the
  // two counters above are.
  state.counters["uploads"] = uploads;
}
BENCHMARK(BM_WaveVertexUpload)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fernway::bench

BENCHMARK_MAIN();
