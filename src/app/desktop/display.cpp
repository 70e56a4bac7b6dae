/*
 * Chooses what the frames are drawn on when the app starts, trying a window, then an offscreen
 * image, then no picture, and drives that choice through the run. The controls and key map exist
 * only with a window, and the renderer pointer stays null without GL, so the per-frame and closing
 * steps test those pointers rather than the mode. Window events go in before each engine frame,
 * and the closing step reads the last frame drawn.
 */
#include "app/desktop/display.hpp"

#include <cstdlib>

#include <SDL.h>
#include <fmt/format.h>

#include "app/desktop/hand_markers.hpp"
#include "app/desktop/stereo_view.hpp"

namespace fernway::desktop {

namespace {

// A variable that is set but empty counts as absent, so DISPLAY="" alone reports no display.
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
  if (!options.headless) {
    if (!displayPresent()) {
      engine.log().info("No display found: rendering headless offscreen instead of in a window");
    } else if (auto window = gl::WindowSurface::create("fernway", options.width, options.height)) {
      // Taken before the surface is moved into attach(), because the local result no longer holds
      // it afterwards. On success the window lives on in surface_, so the pointer stays usable
      // below.
      SDL_Window* sdl = window.value()->window();
      if (auto attached = d->attach(std::move(window.value()))) {
        d->mode_ = Mode::Window;
        d->controls_ = std::make_unique<DesktopControls>(engine, options.headset, options.stereo);
        // The size is asked of SDL because the window manager may not grant the requested one, and
        // mouse events count in these units.
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl, &w, &h);
        d->controls_->setViewSize(w, h);
        d->renderer_->addPass(gl::PassStage::Opaque, std::make_unique<HandMarkers>());
        d->keyMap_ = &d->renderer_->addPass(gl::PassStage::Screen, std::make_unique<KeyMapPanel>());
        SDL_SetWindowMinimumSize(sdl, 160, 90);
        engine.log().info("Window open: F1 shows the key map");
        return d;
      } else {
        engine.log().warning("The window cannot draw (" + attached.error() + "): rendering headless offscreen instead");
      }
    } else {
      engine.log().warning("No window can be opened (" + window.error() + "): rendering headless offscreen instead");
    }
  }
  // Reached when headless was asked for, no display was found or the window failed. A failed
  // attach() has set neither surface_ nor renderer_, so this attempt starts from the same empty
  // state.
  auto offscreen = gl::HeadlessSurface::create(options.width, options.height);
  auto attached = offscreen ? d->attach(std::move(offscreen.value())) : Result<void>(Failure{offscreen.error()});
  if (attached) {
    d->mode_ = Mode::Headless;
    return d;
  }
  // Even here the caller gets an object, never null: renderer_ is null and the run goes on.
  engine.log().warning("No OpenGL context (" + attached.error() + "): running headless without pictures");
  d->mode_ = Mode::None;
  return d;
}

// Members are set only once the renderer exists; on failure the surface is destroyed with the
// parameter. The renderer moves into the engine, and a plain pointer stays here.
Result<void> Display::attach(std::unique_ptr<gl::Surface> surface) {
  auto renderer = gl::GlRenderer::create(*surface, {options_.fonts});
  if (!renderer) return Failure{renderer.error()};
  for (const std::string& note : renderer.value()->notes()) engine_.log().warning("Text: " + note);
  surface_ = std::move(surface);
  renderer_ = &engine_.install(std::move(renderer.value()));
  // First of the Screen-stage passes, so that what the window adds is drawn over the eyes.
  if (options_.stereo) renderer_->addPass(gl::PassStage::Screen, std::make_unique<StereoView>());
  return {};
}

Display::~Display() = default;

bool Display::beforeFrame() {
  bool open = true;
  if (controls_) {
    // handle() stands left of && so that a close request does not keep later events in the queue
    // from being handled.
    SDL_Event event;
    while (SDL_PollEvent(&event)) open = controls_->handle(event) && open;
    controls_->apply();
    controls_->rumble();  // what the hands' channels played in the last frame
    // The keys in force follow the hands' settings, so a shown help is written again when they change.
    if (controls_->helpRevision() != helpRevision_ || controls_->helpShown()) {
      // Hiding the help changes the revision, which brings control here once more to empty the
      // panel.
      std::string text = controls_->helpShown() ? controls_->helpText() : std::string();
      if (text != keyMap_->text()) keyMap_->setText(std::move(text));
      helpRevision_ = controls_->helpRevision();
    }
  }
  if (renderer_ && shots_.due(engine_.time().realtimeSinceStartup)) renderer_->requestScreenshot(shots_.next());
  return open;
}

Result<void> Display::finish() {
  // With no final picture asked for, failed periodic ones decide the result here. Otherwise the
  // final picture is still tried first.
  if (renderer_ && renderer_->failedScreenshots() > 0) {
    const std::string message = fmt::format("{} of the pictures of --screenshot-every could not be written ({})",
                                            renderer_->failedScreenshots(), renderer_->firstScreenshotFailure());
    engine_.log().error(message);
    if (options_.screenshot.empty()) return Failure{message};
  }
  if (options_.screenshot.empty()) return {};
  Result<void> saved = renderer_
                           ? renderer_->saveLastFrame(options_.screenshot)
                           : Failure{"No picture to write to " + options_.screenshot + ": there is no OpenGL context"};
  if (saved) {
    engine_.log().info("Screenshot written to " + options_.screenshot);
  } else {
    engine_.log().error(saved.error());
  }
  // With two failed periodic pictures and a saved final one, the run still reports failure. A
  // successful save implies a renderer, so the pointer is not null here.
  if (saved && renderer_->failedScreenshots() > 0) return Failure{"some pictures could not be written"};
  return saved;
}

}  // namespace fernway::desktop
