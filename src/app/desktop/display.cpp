#include "app/desktop/display.hpp"

#include <cstdlib>

#include <SDL.h>

#include "app/desktop/hand_markers.hpp"

namespace fernway::desktop {

namespace {

bool displayPresent() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && *driver) return true;  // the caller chose a driver (offscreen, x11, wayland...)
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

std::unique_ptr<Display> Display::open(Engine& engine, const DisplayOptions& options) {
  std::unique_ptr<Display> d(new Display(engine, options));
  std::string error;
  if (!options.headless) {
    if (!displayPresent()) {
      engine.log().info("No display found: rendering headless offscreen instead of in a window");
    } else if (auto window = gl::WindowSurface::create("fernway", options.width, options.height, error)) {
      SDL_Window* sdl = window->window();
      if (d->attach(std::move(window), error)) {
        d->mode_ = Mode::Window;
        d->controls_ = std::make_unique<DesktopControls>(engine, options.headset);
        d->renderer_->addPass(gl::PassStage::Opaque, std::make_unique<HandMarkers>());
        d->keyMap_ = &d->renderer_->addPass(gl::PassStage::Screen, std::make_unique<KeyMapPanel>());
        SDL_SetWindowMinimumSize(sdl, 160, 90);
        engine.log().info("Window open: F1 shows the key map");
        return d;
      }
      engine.log().warning("The window cannot draw (" + error + "): rendering headless offscreen instead");
    } else {
      engine.log().warning("No window can be opened (" + error + "): rendering headless offscreen instead");
    }
  }
  if (auto offscreen = gl::HeadlessSurface::create(options.width, options.height, error)) {
    if (d->attach(std::move(offscreen), error)) {
      d->mode_ = Mode::Headless;
      return d;
    }
  }
  engine.log().warning("No OpenGL context (" + error + "): running headless without pictures");
  d->mode_ = Mode::None;
  return d;
}

bool Display::attach(std::unique_ptr<gl::Surface> surface, std::string& error) {
  auto renderer = gl::GlRenderer::create(*surface, error);
  if (!renderer) return false;
  surface_ = std::move(surface);
  renderer_ = &engine_.addSystem(std::move(renderer));
  return true;
}

Display::~Display() = default;

bool Display::beforeFrame() {
  bool open = true;
  if (controls_) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) open = controls_->handle(event) && open;
    controls_->apply();
    if (controls_->helpRevision() != helpRevision_) {
      keyMap_->setText(controls_->helpShown() ? controls_->helpText() : std::string());
      helpRevision_ = controls_->helpRevision();
    }
  }
  if (renderer_ && shots_.due(engine_.time().realtimeSinceStartup)) renderer_->requestScreenshot(shots_.next());
  return open;
}

void Display::finish() {
  if (options_.screenshot.empty()) return;
  if (!renderer_) {
    engine_.log().warning("No picture to write to " + options_.screenshot + ": there is no OpenGL context");
    return;
  }
  renderer_->saveLastFrame(options_.screenshot);
}

}  // namespace fernway::desktop
