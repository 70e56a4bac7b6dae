#pragma once
// --stats: frame times by phase over the run and what the run holds at its end, printed at exit.

#include <ostream>
#include <vector>

#include "platform/core/engine.hpp"

namespace fernway {

class RunStats {
 public:
  // Turns on the engine's phase timing.
  explicit RunStats(Engine& engine);
  // After each frame: records its phase times.
  void afterFrame(const Engine& engine);
  void print(Engine& engine, std::ostream& out) const;

 private:
  // Milliseconds per frame: input, physics, frame updates (everything else but render), render.
  std::vector<double> phases_[4];
};

}  // namespace fernway
