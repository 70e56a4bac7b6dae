#pragma once
// --stats: frame times by phase over the run, the heap allocations of its steady frames and what
// the run holds at its end, printed at exit. Its memory stays the same however long the run.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>

#include "app/frame_time_histogram.hpp"
#include "app/heap_count.hpp"
#include "platform/core/engine.hpp"

namespace fernway {

class RunStats {
 public:
  // A frame is steady from this many seconds (unscaled) after the last scene load on.
  static constexpr double kSettleSeconds = 1.0;

  // Turns on the engine's phase timing.
  explicit RunStats(Engine& engine);
  // After each frame: records its phase times and, when steady, its allocations.
  void afterFrame(Engine& engine);
  void print(Engine& engine, std::ostream& out) const;

  // The allocations of the steady frames since the last scene load, and how many frames those are.
  const HeapCount& steadyAllocations() const { return steady_; }
  std::uint64_t steadyFrames() const { return steadyFrames_; }

 private:
  // Milliseconds per frame: input, physics, frame updates (everything else but render), render.
  std::array<FrameTimeHistogram, 4> phases_;
  std::optional<HeapCount> lastCount_;
  HeapCount steady_;
  std::uint64_t steadyFrames_ = 0;
  std::size_t scenesSeen_ = 0;
  double sceneLoadedAt_ = 0.0;
};

}  // namespace fernway
