/*
 * Gathers one run's figures frame by frame and prints them as text at the end. Constructing it
 * switches on phase timing and takes a first heap count; afterFrame then runs once per frame,
 * folding the engine's phases into four histograms and, for a steady frame, adding the difference
 * between two successive heap counts. The timeline's list of loaded scenes tells it when to start
 * the steady count over. print changes nothing: it reads what was gathered, plus the GL, memory
 * and scene figures as they stand at that moment.
 */
#include "app/run_stats.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include "app/timeline.hpp"
#include "gl/gl_api.hpp"
#include "platform/audio/audio_system.hpp"

namespace fernway {

namespace {

// Resident memory now (the peak is getrusage's): the second figure of /proc/self/statm, in pages.
long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  // The page size becomes KB first: 4096-byte pages give a factor of 4, so 5000 pages are 20000
  // KB. If the file cannot be read, the result is 0.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

constexpr std::array<const char*, 4> kGroups = {"input", "physics", "frame updates", "render"};

std::size_t groupOf(FramePhase phase) {
  switch (phase) {
    case FramePhase::Input: return 0;
    case FramePhase::Physics: return 1;
    case FramePhase::Render: return 3;
    default: return 2;
  }
}

}  // namespace

RunStats::RunStats(Engine& engine) : lastCount_(heapCount()) { engine.timePhases(true); }

void RunStats::afterFrame(Engine& engine) {
  std::array<double, 4> ms{};
  // Walks the phases by number, so the enumerators from Input to AdvanceTime must stay contiguous.
  // Several phases may add to one group.
  for (int p = static_cast<int>(FramePhase::Input); p <= static_cast<int>(FramePhase::AdvanceTime); ++p) {
    const auto phase = static_cast<FramePhase>(p);
    ms[groupOf(phase)] += engine.phaseSeconds(phase) * 1e3;
  }
  for (std::size_t g = 0; g < ms.size(); ++g) phases_[g].add(ms[g]);

  // A scene load starts the count of steady frames over: loading and settling allocate.
  const double now = engine.time().realtimeSinceStartup;
  if (const Timeline* timeline = engine.findSystem<Timeline>(); timeline) {
    if (timeline->scenesLoaded().size() != scenesSeen_) {
      scenesSeen_ = timeline->scenesLoaded().size();
      sceneLoadedAt_ = now;
      steady_ = {};
      steadyFrames_ = 0;
    }
  }
  const std::optional<HeapCount> count = heapCount();
  // Needs a count at both ends of the frame. With a load seen at 12.0 s, frames count from 13.0 s
  // on.
  if (count && lastCount_ && now - sceneLoadedAt_ >= kSettleSeconds) {
    steady_ += *count - *lastCount_;
    ++steadyFrames_;
  }
  // Stored after unsteady frames too, so that the next difference spans a single frame.
  lastCount_ = count;
}

void RunStats::print(Engine& engine, std::ostream& out) const {
  out << "stats: frame time in ms by phase (p50 / p95 / p99 / max)\n";
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    const FrameTimeHistogram& h = phases_[g];
    out << fmt::format("stats:   {:<14}{:8.3f} {:8.3f} {:8.3f} {:8.3f}\n", kGroups[g], h.percentile(0.5),
                       h.percentile(0.95), h.percentile(0.99), h.max());
  }
  if (!heapCount()) {
    out << fmt::format("stats: heap allocations per steady frame: {}\n", heapUncountedReason());
  } else if (steadyFrames_ == 0) {
    out << fmt::format("stats: heap allocations per steady frame: no steady frame (none {:.0f} s after a scene load)\n",
                       kSettleSeconds);
  } else {
    // Used only in this branch, where steadyFrames_ is above zero.
    const auto per = [this](long n) { return static_cast<double>(n) / static_cast<double>(steadyFrames_); };
    out << fmt::format(
        "stats: heap allocations per steady frame: {:.2f} new, {:.2f} malloc ({:.2f} from fernway's own code) over {} "
        "frames\n",
        per(steady_.news), per(steady_.mallocs), per(steady_.ownMallocs), steadyFrames_);
  }
  const gl::GlObjectCounts gl = gl::liveObjects();
  out << fmt::format(
      "stats: GL objects {} (textures {}, buffers {}, vertex arrays {}, programs {}, shaders {}, framebuffers {}, "
      "renderbuffers {})\n",
      gl.total(), gl.textures, gl.buffers, gl.vertexArrays, gl.programs, gl.shaders, gl.framebuffers, gl.renderbuffers);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const Scene& scene = engine.scene();
  const AudioSystem* audio = engine.findSystem<AudioSystem>();
  // Linux gives ru_maxrss in KB, the unit of residentKb, so both are divided by 1024 for MB.
  out << fmt::format(
      "stats: peak RSS {:.1f} MB, at the end {:.1f} MB; live objects {}, components {}; audio voices {}\n",
      static_cast<double>(usage.ru_maxrss) / 1024.0, static_cast<double>(residentKb()) / 1024.0, scene.objects().size(),
      scene.components().size(), audio ? audio->voices().size() : 0);
}

}  // namespace fernway
