// The app's own frame loop, headless: the engine frame, the timeline and the frame driver, on
// the first world as shipped and with 10,000 more objects in it. Also counts the heap
// allocations (operator new and malloc) of steady frames.
#include <benchmark/benchmark.h>

#include "app/frame_driver.hpp"
#include "content/content.hpp"
#include "platform/core/scene_object.hpp"
#include "support/allocation_counter.hpp"
#include "support/smoke.hpp"

namespace fernway {
namespace {

class Still : public Component {
  FERNWAY_COMPONENT(Still)
};

void appLoop(benchmark::State& state) {
  const auto extra = static_cast<int>(state.range(0));
  FrameDriver driver(7, 72, nullptr);
  Engine& engine = driver.engine();
  Result<void> loaded = loadContent(engine, std::string(FERNWAY_SOURCE_DIR) + "/content");
  const SceneList::Entry* world = loaded ? engine.sceneList().find(1) : nullptr;
  if (loaded && !world) loaded = Failure{"there is no scene with build index 1"};
  if (loaded) loaded = engine.loadSceneNow(world->name);
  if (!loaded) {
    state.SkipWithError(loaded.error().c_str());
    return;
  }
  for (int i = 0; i < extra; ++i) engine.scene().createObject("Extra").addComponent<Still>();
  int left = 0;
  const auto frames = [&](int n) {
    left = n;
    driver.run([&](FrameDriver&) { return --left <= 0; });
  };
  frames(bench::frames(300));  // past the opening fade
  for (auto _ : state) frames(1);
  const int kFrames = bench::frames(200);
  const auto before = bench::Allocations::now();
  frames(kFrames);
  const auto made = bench::Allocations::now() - before;
  state.counters["news/frame"] = static_cast<double>(made.news) / kFrames;
  state.counters["mallocs/frame"] = static_cast<double>(made.mallocs) / kFrames;
}
BENCHMARK(appLoop)->Name("BM_AppLoopFirstWorld")->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fernway
