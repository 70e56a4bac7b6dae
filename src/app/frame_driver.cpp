/*
 * Advances the engine frame by frame and keeps the time that script steps and timeline entries are
 * measured by. Each pass of the loop lets the backend take in events, applies the script steps now
 * due, runs the engine and polls the timeline; only then does the time move on and the backend
 * show the frame. Without a backend nothing in the loop waits.
 */
#include "app/frame_driver.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "content/engine_setup.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

FrameDriver::FrameDriver(std::uint64_t seed, int fps, std::ostream* timelineOut, bool verbose)
    : engine_(std::make_unique<Engine>(seed)),
      dt_(1.0f / static_cast<float>(fps > 0 ? fps : 72)),
      frameSeconds_(1.0 / (fps > 0 ? fps : 72)) {
  setUpEngine(*engine_);
  timeline_ = &engine_->install<Timeline>(timelineOut, &now_);
  // The sink captures `this`, so the driver has to stay at the same address for as long as the
  // engine can log.
  engine_->log().addSink([this, verbose](const LogEntry& e) {
    if (e.level == LogLevel::Debug && !verbose) return;
    const TimelineKind kind = e.level == LogLevel::Error     ? TimelineKind::Error
                              : e.level == LogLevel::Warning ? TimelineKind::Warning
                              : e.level == LogLevel::Debug   ? TimelineKind::Debug
                                                             : TimelineKind::Log;
    timeline_->add(now_, kind, e.message);
  });
}

// The backend is kept only once its own attach has succeeded; after a failure it is destroyed here
// and the driver stays as it was.
Result<void> FrameDriver::attach(std::unique_ptr<FrameBackend> backend) {
  if (auto attached = backend->attach(*engine_); !attached) return attached;
  backend_ = std::move(backend);
  return {};
}

FrameClock FrameClock::steady() {
  using Clock = std::chrono::steady_clock;
  const auto toSeconds = [](Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
  };
  return {[toSeconds] { return toSeconds(Clock::now()); },
          [](double seconds) {
            std::this_thread::sleep_until(
                Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))));
          }};
}

void FrameDriver::setPacing(FramePacing pacing, FrameClock clock) {
  pacing_ = pacing;
  clock_ = std::move(clock);
}

std::uint64_t FrameDriver::run(const std::function<bool(FrameDriver&)>& done) {
  const std::uint64_t first = frames_;
  Headset& headset = engine_->system<Headset>();
  const bool wallClock = pacing_ == FramePacing::WallClock && backend_ && backend_->realTime();
  float dt = dt_;
  double frameBegin = clock_.now();
  while (true) {
    if (backend_ && !backend_->beginFrame(*engine_)) break;
    // While the backend gives no interval, dt keeps its previous value, which starts out as 1/fps.
    if (wallClock && backend_->pacesFrames() && backend_->frameInterval() > 0.0) {
      dt = static_cast<float>(std::min(backend_->frameInterval(), kMaxFrameSeconds));
    }
    const double frameStart = now();
    lastFrameStart_ = frameStart;
    lastDt_ = dt;
    // A script drives the simulated headset only; a real device runs without one.
    if (!script_.finished()) {
      for (const ScriptStep* step : script_.applyDue(frameStart, headset.simulated())) {
        timeline_->add(frameStart, TimelineKind::Script, step->text);
      }
    }
    engine_->runFrame(dt);
    timeline_->poll(*engine_, frameStart);
    ++frames_;
    // Fixed time is the frame count times the frame time, not a running sum, so rounding does not
    // build up: at 50 fps, 150 frames give 150 * 0.02 = 3 s. Wall-clock frames differ in length
    // and have to be summed.
    now_ = wallClock ? now_ + dt : static_cast<double>(frames_) * frameSeconds_;
    if (backend_) backend_->endFrame(*engine_);
    heapRelease_.afterFrame(*engine_);
    if (engine_->quitRequested() || done(*this)) break;
    if (backend_ && backend_->realTime() && !backend_->pacesFrames()) {
      // No frame is shorter than 1/fps; a slow one makes the next frame as long as it took.
      clock_.sleepUntil(frameBegin + frameSeconds_);
      const double end = clock_.now();
      // At 50 fps, a pass that took 35 ms makes the next frame 35 ms long, and one that took 400
      // ms makes it 100 ms.
      if (wallClock) dt = static_cast<float>(std::clamp(end - frameBegin, frameSeconds_, kMaxFrameSeconds));
      frameBegin = end;
    }
  }
  return frames_ - first;
}

Result<void> FrameDriver::finish() { return backend_ ? backend_->finish(*engine_) : Result<void>{}; }

}  // namespace fernway
