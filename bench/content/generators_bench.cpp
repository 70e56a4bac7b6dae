// What the worlds' generated meshes cost to make when the content loads, each with the
// parameters the shipped content gives it, and how many vertices each leaves to draw.
#include <benchmark/benchmark.h>

#include "content/generators/ground.hpp"
#include "content/generators/rock.hpp"
#include "content/generators/tree.hpp"
#include "content/generators/water.hpp"
#include "content/procedural.hpp"

namespace fernway::bench {
namespace {

using namespace fernway::generators;

template <class Make>
void measure(benchmark::State& state, Make make) {
  std::size_t vertices = 0;
  for (auto _ : state) {
    std::shared_ptr<Mesh> mesh = make();
    vertices = mesh->vertices.size();
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}

void BM_Tree(benchmark::State& state) {
  TreeShape s;
  s.species = static_cast<TreeSpecies>(state.range(0));
  s.height = 6.0f;
  state.SetLabel(treeSpeciesNames()[static_cast<std::size_t>(state.range(0))]);
  measure(state, [&] { return tree("t", s); });
}
BENCHMARK(BM_Tree)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_Boulder(benchmark::State& state) {
  measure(state, [] { return rock("r", RockShape{.size = {1.3f, 0.62f, 1.15f}, .detail = 2, .sink = 0.9f}); });
}
BENCHMARK(BM_Boulder)->Unit(benchmark::kMicrosecond);

// The valley's peaks are the finest rocks: three splits of the icosahedron.
void BM_Peak(benchmark::State& state) {
  measure(state, [] { return rock("p", RockShape{.size = {48, 30, 48}, .detail = 3, .point = 0.8f}); });
}
BENCHMARK(BM_Peak)->Unit(benchmark::kMicrosecond);

void BM_Basalt(benchmark::State& state) {
  measure(state, [] { return basalt("b", BasaltShape{}); });
}
BENCHMARK(BM_Basalt)->Unit(benchmark::kMicrosecond);

void BM_Waterfall(benchmark::State& state) {
  measure(state, [] { return waterfall("w", WaterfallShape{.width = 1.1f, .height = 2.3f}); });
}
BENCHMARK(BM_Waterfall)->Unit(benchmark::kMicrosecond);

void BM_StreamBanks(benchmark::State& state) {
  measure(state, [] { return streamBanks("s", StreamShape{.length = 60, .width = 2.4f}); });
}
BENCHMARK(BM_StreamBanks)->Unit(benchmark::kMicrosecond);

void BM_ShoreFoam(benchmark::State& state) {
  measure(state, [] { return shoreFoam("f", FoamShape{.length = 120, .depth = 5}); });
}
BENCHMARK(BM_ShoreFoam)->Unit(benchmark::kMicrosecond);

// A world's ground: the 64 × 64 height field with four layers and a path painted on it.
void BM_LayeredGround(benchmark::State& state) {
  const std::vector<GroundLayer> layers = {{{0.3f, 0.5f, 0.2f, 1}},
                                           {{0.2f, 0.4f, 0.2f, 1}, {0.0f, 0.3f}},
                                           {{0.5f, 0.6f, 0.3f, 1}, {0.7f, 1.0f}},
                                           {{0.5f, 0.5f, 0.4f, 1}, {0.0f, 1.0f}, {14.0f, 90.0f}}};
  const std::vector<GroundPath> paths = {{{{0, -2}, {1, 3}, {4, 6.5f}, {6, 9}}}};
  measure(state, [&] {
    auto field = procedural::terrain("g", {80, 80}, 64, 3.0f, 11);
    paintGround(*field, layers, paths, 11);
    return field;
  });
}
BENCHMARK(BM_LayeredGround)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fernway::bench
