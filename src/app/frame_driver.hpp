#pragma once
// Runs the engine frame by frame: pacing, scripted input and the timeline. A window and
// renderer plug in as a FrameBackend; without one the run is headless and goes as fast as it can.

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/heap_release.hpp"
#include "app/input_script.hpp"
#include "app/timeline.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/result.hpp"

namespace fernway {

class FrameBackend {
 public:
  virtual ~FrameBackend() = default;
  // Once, before the first frame: add the renderer to the engine, open the window.
  virtual Result<void> attach(Engine& engine) = 0;
  // Before each frame: window events and device input. False once the window is closed.
  virtual bool beginFrame(Engine& engine) = 0;
  // After each frame: show it.
  virtual void endFrame(Engine& engine) = 0;
  // A window follows the wall clock; headless runs do not wait.
  virtual bool realTime() const = 0;
  // The backend itself waits for each frame's time (a headset runtime), so the driver does not.
  virtual bool pacesFrames() const { return false; }
  // From a backend that paces frames, after beginFrame: how far the world moves on in this frame
  // (the time between the frames' display times); 0 leaves it to the driver.
  virtual double frameInterval() const { return 0.0; }
  // Lines for --stats of what the backend saw (a headset's frames and eye images).
  virtual std::vector<std::string> stats() const { return {}; }
  // Once, after the last frame: write what the run was asked to leave behind (the last
  // frame's picture). A failure here is a failed output.
  virtual Result<void> finish(Engine&) { return {}; }
};

// How frame times are chosen. Fixed: every frame is 1/fps s, whatever it costs, so that a run
// repeats exactly. WallClock: each frame lasts as long as the last one took (at least 1/fps,
// clamped after a hitch), and physics catches up in its fixed steps.
enum class FramePacing { Fixed, WallClock };

// Seconds of a monotonic clock, and a wait until such a time; replaceable for tests.
struct FrameClock {
  std::function<double()> now;
  std::function<void(double)> sleepUntil;
  static FrameClock steady();
};

class FrameDriver {
 public:
  // The log's debug lines reach the timeline only when `verbose`.
  FrameDriver(std::uint64_t seed, int fps, std::ostream* timelineOut, bool verbose = false);

  Engine& engine() { return *engine_; }
  Timeline& timeline() { return *timeline_; }
  ScriptPlayer& script() { return script_; }

  Result<void> attach(std::unique_ptr<FrameBackend> backend);
  bool attached() const { return backend_ != nullptr; }
  // A window that a person watches and drives (an offscreen backend is not one).
  bool windowed() const { return backend_ && backend_->realTime(); }

  // Fixed unless set; WallClock only matters with a real-time backend.
  void setPacing(FramePacing pacing, FrameClock clock = FrameClock::steady());
  FramePacing pacing() const { return pacing_; }
  // The longest frame time a wall-clock run simulates; a longer hitch is dropped.
  static constexpr double kMaxFrameSeconds = 0.1;

  // Runs frames until `done` says so (checked after each frame), the backend closes, or the
  // engine is asked to quit. Returns the frames run.
  std::uint64_t run(const std::function<bool(FrameDriver&)>& done);

  // Seconds since the run began: the start of the frame being run, or of the next one between
  // frames. Counted in whole frames, so that times are exact multiples of the frame time.
  double now() const { return now_; }
  // The start of the frame run last.
  double lastFrameStart() const { return lastFrameStart_; }
  // The frame time of the frame run last.
  float lastFrameTime() const { return lastDt_; }

  std::vector<std::string> backendStats() const { return backend_ ? backend_->stats() : std::vector<std::string>{}; }
  // After the last frame: the backend's outputs (see FrameBackend::finish).
  Result<void> finish();

 private:
  std::unique_ptr<Engine> engine_;
  Timeline* timeline_;
  std::unique_ptr<FrameBackend> backend_;
  ScriptPlayer script_;
  HeapRelease heapRelease_;
  float dt_;
  double frameSeconds_;
  FramePacing pacing_ = FramePacing::Fixed;
  FrameClock clock_ = FrameClock::steady();
  float lastDt_ = 0.0f;
  std::uint64_t frames_ = 0;
  double now_ = 0.0;
  double lastFrameStart_ = 0.0;
};

}  // namespace fernway
