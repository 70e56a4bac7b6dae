#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop_controls.hpp"
#include "app/desktop/key_map.hpp"
#include "app/desktop/screenshot_schedule.hpp"
#include "gl/renderer.hpp"
#include "gl/surface.hpp"
#include "platform/core/engine.hpp"

namespace fernway::desktop {

struct DisplayOptions {
  bool headless = false;
  int width = 1280;
  int height = 720;
  eHMD headset = eHMD::Rift;
  std::string screenshot;        // written from the last frame when the run ends
  double screenshotEvery = 0.0;  // seconds of application time between shots; 0: none
  std::string screenshotDir;
  bool stereo = false;                               // both of the simulated headset's eyes, side by side
  std::vector<std::string> fonts{gl::kShippedFont};  // the first that can be used draws text
};

// What the app shows frames on: a desktop window with desktop controls, hand markers and the
// key map, an offscreen image, or nothing (no GL at all). Each fallback is said once in the log.
class Display {
 public:
  enum class Mode { Window, Headless, None };

  static std::unique_ptr<Display> open(Engine& engine, const DisplayOptions& options);
  ~Display();

  Mode mode() const { return mode_; }
  // Before each frame: window events into the controls and the simulated headset, and the
  // screenshot due this frame. False once the window is closed.
  bool beforeFrame();
  // At the end of the run: the last frame to --screenshot, if asked.
  Result<void> finish();
  gl::GlRenderer* renderer() const { return renderer_; }

 private:
  Display(Engine& engine, DisplayOptions options)
      : engine_(engine), options_(std::move(options)), shots_(options_.screenshotEvery, options_.screenshotDir) {}
  Result<void> attach(std::unique_ptr<gl::Surface> surface);

  Engine& engine_;
  DisplayOptions options_;
  Mode mode_ = Mode::None;
  std::unique_ptr<gl::Surface> surface_;
  gl::GlRenderer* renderer_ = nullptr;
  std::unique_ptr<DesktopControls> controls_;
  KeyMapPanel* keyMap_ = nullptr;  // drawn by the renderer
  ScreenshotSchedule shots_;
  int helpRevision_ = 0;
};

}  // namespace fernway::desktop
