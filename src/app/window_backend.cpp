#include "app/window_backend.hpp"

namespace fernway {

namespace {

class GlBackend : public FrameBackend {
 public:
  explicit GlBackend(desktop::DisplayOptions options) : options_(std::move(options)) {}
  // Never fails: each missing piece falls back to a simpler display, said in the log.
  Result<void> attach(Engine& engine) override {
    display_ = desktop::Display::open(engine, options_);
    return {};
  }
  bool beginFrame(Engine&) override { return display_->beforeFrame(); }
  void endFrame(Engine&) override {}
  bool realTime() const override { return display_->mode() == desktop::Display::Mode::Window; }
  // The run is over: the last frame goes to --screenshot.
  Result<void> finish(Engine&) override { return display_->finish(); }

 private:
  desktop::DisplayOptions options_;
  std::unique_ptr<desktop::Display> display_;
};

}  // namespace

std::unique_ptr<FrameBackend> makeGlBackend(const desktop::DisplayOptions& options) {
  return std::make_unique<GlBackend>(options);
}

}  // namespace fernway
