#include "app/frame_driver.hpp"

#include <chrono>
#include <thread>

#include "content/engine_setup.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

FrameDriver::FrameDriver(std::uint64_t seed, int fps, std::ostream* timelineOut)
    : engine_(std::make_unique<Engine>(seed)),
      dt_(1.0f / static_cast<float>(fps > 0 ? fps : 72)),
      frameSeconds_(1.0 / (fps > 0 ? fps : 72)) {
  setUpEngine(*engine_);
  timeline_ = &engine_->install<Timeline>(timelineOut, &now_);
  engine_->log().addSink([this](const LogEntry& e) {
    const TimelineKind kind = e.level == LogLevel::Error     ? TimelineKind::Error
                              : e.level == LogLevel::Warning ? TimelineKind::Warning
                                                             : TimelineKind::Log;
    timeline_->add(now_, kind, e.message);
  });
}

Result<void> FrameDriver::attach(std::unique_ptr<FrameBackend> backend) {
  if (auto attached = backend->attach(*engine_); !attached) return attached;
  backend_ = std::move(backend);
  return {};
}

std::uint64_t FrameDriver::run(const std::function<bool(FrameDriver&)>& done) {
  using Clock = std::chrono::steady_clock;
  const auto frameLength = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt_));
  auto nextFrame = Clock::now();
  const std::uint64_t first = frames_;
  Headset& headset = engine_->system<Headset>();
  while (true) {
    if (backend_ && !backend_->beginFrame(*engine_)) break;
    const double frameStart = now();
    lastFrameStart_ = frameStart;
    // A script drives the simulated headset only; a real device runs without one.
    if (!script_.finished()) {
      for (const ScriptStep* step : script_.applyDue(frameStart, headset.simulated())) {
        timeline_->add(frameStart, TimelineKind::Script, step->text);
      }
    }
    engine_->runFrame(dt_);
    timeline_->poll(*engine_, frameStart);
    ++frames_;
    now_ = static_cast<double>(frames_) * frameSeconds_;
    if (backend_) backend_->endFrame(*engine_);
    if (engine_->quitRequested() || done(*this)) break;
    if (backend_ && backend_->realTime() && !backend_->pacesFrames()) {
      nextFrame += frameLength;
      std::this_thread::sleep_until(nextFrame);
      // A frame that overran does not make the next ones hurry.
      if (Clock::now() > nextFrame + frameLength) nextFrame = Clock::now();
    }
  }
  return frames_ - first;
}

}  // namespace fernway
