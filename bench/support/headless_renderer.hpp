#pragma once
// What the rendering benchmarks share: a clock, and an engine's renderer on a headless surface.

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "gl/renderer.hpp"
#include "gl/surface.hpp"
#include "platform/core/engine.hpp"

namespace fernway::bench {

inline double clockSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A headless surface of width x height with a renderer drawing into it installed in an engine.
struct HeadlessRenderer {
  std::unique_ptr<gl::HeadlessSurface> surface;
  gl::GlRenderer* renderer = nullptr;

  // False, with the benchmark skipped and the reason given, without an OpenGL context or when
  // the renderer cannot be built.
  bool open(benchmark::State& state, Engine& engine, int width = 1280, int height = 720) {
    auto offscreen = gl::HeadlessSurface::create(width, height);
    if (!offscreen) {
      state.SkipWithError(("no OpenGL context: " + offscreen.error()).c_str());
      return false;
    }
    surface = std::move(offscreen.value());
    auto made = gl::GlRenderer::create(*surface);
    if (!made) {
      state.SkipWithError(made.error().c_str());
      return false;
    }
    renderer = &engine.install(std::move(made.value()));
    return true;
  }
};

}  // namespace fernway::bench
