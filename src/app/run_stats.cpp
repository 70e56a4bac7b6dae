#include "app/run_stats.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "platform/audio/audio_system.hpp"

namespace fernway {

namespace {

constexpr std::array<const char*, 4> kGroups = {"input", "physics", "frame updates", "render"};

int groupOf(FramePhase phase) {
  switch (phase) {
    case FramePhase::Input: return 0;
    case FramePhase::Physics: return 1;
    case FramePhase::Render: return 3;
    default: return 2;
  }
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

}  // namespace

RunStats::RunStats(Engine& engine) { engine.timePhases(true); }

void RunStats::afterFrame(const Engine& engine) {
  std::array<double, 4> ms{};
  for (int p = static_cast<int>(FramePhase::Input); p <= static_cast<int>(FramePhase::AdvanceTime); ++p) {
    const auto phase = static_cast<FramePhase>(p);
    ms[static_cast<std::size_t>(groupOf(phase))] += engine.phaseSeconds(phase) * 1e3;
  }
  for (std::size_t g = 0; g < ms.size(); ++g) phases_[g].push_back(ms[g]);
}

void RunStats::print(Engine& engine, std::ostream& out) const {
  out << "stats: frame time in ms by phase (p50 / p95 / p99 / max)\n";
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    const std::vector<double>& v = phases_[g];
    const double max = v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    out << fmt::format("stats:   {:<14}{:8.3f} {:8.3f} {:8.3f} {:8.3f}\n", kGroups[g], percentile(v, 0.5),
                       percentile(v, 0.95), percentile(v, 0.99), max);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const Scene& scene = engine.scene();
  const AudioSystem* audio = engine.findSystem<AudioSystem>();
  out << fmt::format("stats: peak RSS {:.1f} MB; live objects {}, components {}; audio voices {}\n",
                     static_cast<double>(usage.ru_maxrss) / 1024.0, scene.objects().size(), scene.components().size(),
                     audio ? audio->voices().size() : 0);
}

}  // namespace fernway
