// What the end-of-frame commit of the preferences costs the frame: a frame that wrote a few
// keys (a slider being dragged writes one key a frame), a frame that wrote nothing, and a
// frame that wrote a key while another process holds the store's write lock.

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"
#include "support/allocation_counter.hpp"
#include "support/smoke.hpp"
#include "testing/store_lock.hpp"

namespace {

namespace fs = std::filesystem;

struct StoreFile {
  fs::path dir = fs::temp_directory_path() / ("fernway-bench-prefs-" + std::to_string(getpid()));
  StoreFile() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~StoreFile() { fs::remove_all(dir); }
};

void BM_CommitAFramesWrites(benchmark::State& state) {
  StoreFile file;
  fernway::Log log;
  auto store = fernway::openSqliteStore(file.dir / "preferences.db", log);
  if (!store) {
    state.SkipWithError(store.error().c_str());
    return;
  }
  fernway::Preferences prefs(std::move(store.value()));
  const int keys = static_cast<int>(state.range(0));
  float value = 0.0f;
  for (auto _ : state) {
    for (int k = 0; k < keys; ++k) prefs.setFloat(k == 0 ? "music-volume" : "sound-volume", value += 0.001f);
    benchmark::DoNotOptimize(prefs.commit(&log));
  }
}
BENCHMARK(BM_CommitAFramesWrites)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// Another process writes to the store and keeps its transaction open: each frame's commit finds
// the lock taken.
void BM_CommitWhileAnotherProcessHoldsTheLock(benchmark::State& state) {
  StoreFile file;
  fernway::Log log;
  const fs::path path = file.dir / "preferences.db";
  auto store = fernway::openSqliteStore(path, log);
  if (!store) {
    state.SkipWithError(store.error().c_str());
    return;
  }
  fernway::Preferences prefs(std::move(store.value()));
  const fernway::testing::StoreLockHolder holder(path,
                                                 "BEGIN IMMEDIATE; INSERT INTO preferences VALUES ('other', 0, 1);");
  if (!holder.held()) state.SkipWithError("the other process took no lock");
  float value = 0.0f;
  for (auto _ : state) {
    prefs.setFloat("music-volume", value += 0.001f);
    benchmark::DoNotOptimize(prefs.commit(&log));
  }
}
BENCHMARK(BM_CommitWhileAnotherProcessHoldsTheLock)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(fernway::bench::iterations(20));

void BM_SendAnAnalyticsEventToTheFile(benchmark::State& state) {
  StoreFile file;
  fernway::Preferences prefs;
  fernway::Analytics analytics;
  if (auto opened = analytics.writeTo(file.dir / "analytics.jsonl", prefs); !opened) {
    state.SkipWithError(opened.error().c_str());
    return;
  }
  const auto send = [&analytics] {
    analytics.startEvent("Level1");
    analytics.addParameter("TimeSpent", 15.0f);
    analytics.endEvent();
  };
  send();  // the first event sizes the buffers
  analytics.flush();
  const fernway::bench::Allocations before = fernway::bench::Allocations::now();
  for (auto _ : state) send();
  analytics.flush();
  const fernway::bench::Allocations made = fernway::bench::Allocations::now() - before;
  const auto events = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  // Both threads: the writer's appends count too.
  state.counters["news/event"] = static_cast<double>(made.news) / events;
  state.counters["mallocs/event"] = static_cast<double>(made.mallocs) / events;
}
BENCHMARK(BM_SendAnAnalyticsEventToTheFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
