// The cost of the frame loop itself: components whose frame hook does nothing, and waiting
// sequences. Also counts heap allocations in steady-state frames.

#include <benchmark/benchmark.h>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "support/allocation_counter.hpp"

namespace fernway {
namespace {

// The empty override leaves a frame with the cost of reaching and calling the hook.
class Idle : public Component {
  FERNWAY_COMPONENT(Idle)
 public:
  void onFrame() override {}
};

class Waiter : public Component {
  FERNWAY_COMPONENT(Waiter)
 public:
  Sequence wait() {
    // At 1/72 s a frame, 1000 s is about 72,000 frames, so nearly all measured frames find the
    // sequence still waiting.
    for (;;) co_await waitSeconds(1000.0f);
  }
};

// Called after the timed loop, so these extra frames do not affect the reported time. Averages
// over 100 frames: 50 calls in total would show as 0.5.
void reportAllocations(benchmark::State& state, Engine& engine) {
  for (int i = 0; i < 10; ++i) engine.runFrame(1.0f / 72.0f);  // settle
  const auto before = bench::Allocations::now();
  constexpr int kFrames = 100;
  for (int i = 0; i < kFrames; ++i) engine.runFrame(1.0f / 72.0f);
  const auto made = bench::Allocations::now() - before;
  state.counters["news/frame"] = static_cast<double>(made.news) / kFrames;
  state.counters["mallocs/frame"] = static_cast<double>(made.mallocs) / kFrames;
}

void BM_FrameOverIdleComponents(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  Engine engine;
  for (int i = 0; i < count; ++i) engine.scene().createObject("idle").addComponent<Idle>();
  // Runs one frame untimed, which keeps first-frame work out of the measurement.
  engine.runFrame(1.0f / 72.0f);
  for (auto _ : state) engine.runFrame(1.0f / 72.0f);
  // The rate is component-frames per second, and kInvert turns it into seconds per
  // component-frame: 10,000 components in a 50 µs frame give 5e-9, shown as 5n.
  state.counters["ns/component-frame"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  reportAllocations(state, engine);
}
BENCHMARK(BM_FrameOverIdleComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameOverWaitingSequences(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  Engine engine;
  auto& waiter = engine.scene().createObject("waiter").addComponent<Waiter>();
  // All sequences belong to one component, so the count scales the waiting sequences and not the
  // number of objects.
  for (int i = 0; i < count; ++i) waiter.startSequence(waiter.wait());
  engine.runFrame(1.0f / 72.0f);
  for (auto _ : state) engine.runFrame(1.0f / 72.0f);
  state.counters["ns/sequence-frame"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  reportAllocations(state, engine);
}
BENCHMARK(BM_FrameOverWaitingSequences)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fernway

// Defines main(), so a program can link just one file that has this line.
BENCHMARK_MAIN();
