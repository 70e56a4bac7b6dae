// CPU time per frame for 64 positional sources playing around a moving listener: the model alone
// (null backend) and rendered through OpenAL Soft into a WAV file — panned, with a world's reverb
// and the air's filter, and with HRTF too — with the heap allocations (operator new and malloc)
// of steady frames.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>

#include "platform/audio/audio_system.hpp"
#include "platform/audio/clip_synth.hpp"
#include "platform/audio/openal_backend.hpp"
#include "platform/core/scene_object.hpp"
#include "support/allocation_counter.hpp"

namespace fernway {
namespace {

constexpr int kSources = 64;
constexpr float kFrame = 1.0f / 72.0f;

struct World {
  Engine engine{1};
  std::vector<Transform*> emitters;
  Transform* head = nullptr;

  World() {
    engine.install<AudioSystem>();
    Scene& scene = engine.scene();
    head = &scene.createObject("Head").transform();
    head->object().addComponent<AudioListener>();
    // A few distinct clips, as a world has: calls, ripples, a drone.
    const AssetRef<AudioClip> clips[] = {makeChirp("call", 1800.0f, 3200.0f, 0.4f), makeStream("ripple", 2.0f),
                                         makeTone("drone", 110.0f, 3.0f), makeNoiseBurst("rustle", 0.8f)};
    for (int i = 0; i < kSources; ++i) {
      SceneObject& o = scene.createObject("Emitter" + std::to_string(i));
      AudioSource& s = o.addComponent<AudioSource>();
      s.clip = clips[i % 4];
      s.loop = true;
      s.spatialBlend = 1.0f;
      s.maxDistance = 40.0f;
      s.volume = 0.05f;
      s.play();
      emitters.push_back(&o.transform());
    }
  }

  void frame() {
    const auto t = static_cast<float>(engine.time().time);
    head->setRotation(angleAxis(t * 20.0f, kUp));
    for (int i = 0; i < kSources; ++i) {
      const float a = t * 0.3f + static_cast<float>(i) * 0.098f;
      emitters[static_cast<std::size_t>(i)]->setPosition(
          {std::cos(a) * (2.0f + i % 8), 1.0f, std::sin(a) * (2.0f + i % 8)});
    }
    engine.runFrame(kFrame);
  }
};

// Both allocation counters over steady frames (after every voice has its source and buffer).
void countAllocations(benchmark::State& state, World& world) {
  for (int i = 0; i < 20; ++i) world.frame();
  constexpr int kFrames = 200;
  const auto before = bench::Allocations::now();
  for (int i = 0; i < kFrames; ++i) world.frame();
  const auto made = bench::Allocations::now() - before;
  state.counters["news/frame"] = static_cast<double>(made.news) / kFrames;
  state.counters["mallocs/frame"] = static_cast<double>(made.mallocs) / kFrames;
}

void ModelOnly(benchmark::State& state) {
  World world;
  for (auto _ : state) world.frame();
  state.counters["voices"] = static_cast<double>(world.engine.system<AudioSystem>().voices().size());
  countAllocations(state, world);
}
BENCHMARK(ModelOnly)->Unit(benchmark::kMicrosecond);

void ThroughOpenAlToWav(benchmark::State& state) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("fernway_bench_" + std::to_string(::getpid()) + ".wav");
  {
    World world;
    auto opened = renderAudioToFile(world.engine, out.string());
    if (!opened) {
      state.SkipWithError(opened.error().c_str());
      return;
    }
    AudioSystem& audio = world.engine.system<AudioSystem>();
    if (state.range(0) >= 1) audio.setReverb(Reverb::Valley);
    if (state.range(0) >= 2) audio.setHrtf(true);
    for (auto _ : state) world.frame();
    state.counters["voices"] = static_cast<double>(world.engine.system<AudioSystem>().voices().size());
    countAllocations(state, world);
    state.counters["dropped"] = static_cast<double>(opened.value()->droppedVoices());
  }
  std::filesystem::remove(out);
}
// 0: panned; 1: with the valley's reverb (and the air); 2: that and HRTF.
BENCHMARK(ThroughOpenAlToWav)
    ->ArgName("spatial")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fernway
