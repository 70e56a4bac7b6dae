// The cost of advancing running tweens once (one frame's tween update), by count and kind, and
// the heap allocations of those steady-state updates.

#include <benchmark/benchmark.h>

#include "platform/core/scene_object.hpp"
#include "platform/tween/tweens.hpp"
#include "support/allocation_counter.hpp"

namespace fernway {
namespace {

enum Kind { kMove, kRotate, kLookAt, kColor };

void advanceTweens(benchmark::State& state, Kind kind) {
  Engine engine(1);
  Tweens& tweens = engine.install<Tweens>();
  auto material = std::make_shared<Material>();
  material->setColor("_Color", Color::white());
  const auto count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    Transform& t = engine.scene().createObject("Object").transform();
    const auto f = static_cast<float>(i);
    // Long enough that none ends while measured.
    switch (kind) {
      case kMove: tweens.move(t, Vec3(f, 1.0f, 2.0f), 1e6f); break;
      case kRotate: tweens.rotate(t, Vec3(0.0f, f, 0.0f), 1e6f, true); break;
      case kLookAt: tweens.lookAt(t, Vec3(f, 2.0f, 3.0f), 1e6f, AxisConstraint::Y); break;
      case kColor: tweens.color(material, "_Color", Color::black(), 1e6f); break;
    }
  }
  tweens.update(engine);  // every tween has taken its start value
  const auto before = bench::Allocations::now();
  long updates = 0;
  for (auto _ : state) {
    engine.time().time += 1.0 / 72.0;
    tweens.update(engine);
    ++updates;
  }
  const auto made = bench::Allocations::now() - before;
  state.counters["news_per_update"] = static_cast<double>(made.news) / static_cast<double>(updates);
  state.counters["mallocs_per_update"] = static_cast<double>(made.mallocs) / static_cast<double>(updates);
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Move(benchmark::State& s) { advanceTweens(s, kMove); }
void BM_Rotate(benchmark::State& s) { advanceTweens(s, kRotate); }
void BM_LookAt(benchmark::State& s) { advanceTweens(s, kLookAt); }
void BM_Color(benchmark::State& s) { advanceTweens(s, kColor); }

BENCHMARK(BM_Move)->Arg(100)->Arg(1000);
BENCHMARK(BM_Rotate)->Arg(100)->Arg(1000);
BENCHMARK(BM_LookAt)->Arg(100)->Arg(1000);
BENCHMARK(BM_Color)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace fernway

BENCHMARK_MAIN();
