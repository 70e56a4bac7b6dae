#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl/glx_context.hpp"
#include "platform/core/result.hpp"

struct SDL_Window;

namespace fernway::gl {

// Where frames go: a window's back buffer or an offscreen framebuffer. Creating one makes its
// GL context current and loads the GL entry points.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // The framebuffer the final image is drawn into (0: the window's own).
  virtual unsigned framebuffer() const = 0;
  virtual void present() = 0;

  // The last image drawn, as RGBA rows from the top.
  void readPixels(std::vector<std::uint8_t>& rgba) const { readFramebuffer(framebuffer(), width(), height(), rgba); }

  static void readFramebuffer(unsigned framebuffer, int width, int height, std::vector<std::uint8_t>& rgba);
};

// An offscreen framebuffer in a context of its own, with no window shown: EGL without any window
// system (Mesa's surfaceless platform) for headless runs, tests and benchmarks, or GLX on the X
// display for a headset runtime that binds OpenGL only through Xlib.
class HeadlessSurface : public Surface {
 public:
  enum class Context { Egl, Glx };
  // Fails where no GL 3.3 context can be made (for GLX: no X display).
  static Result<std::unique_ptr<HeadlessSurface>> create(int width, int height, Context kind = Context::Egl);
  ~HeadlessSurface() override;

  int width() const override { return width_; }
  int height() const override { return height_; }
  unsigned framebuffer() const override { return framebuffer_; }
  void present() override;
  // The EGL objects behind an EGL surface, for a headset runtime that draws with the same context.
  void* eglDisplay() const { return display_; }
  void* eglConfig() const { return config_; }
  void* eglContext() const { return context_; }
  // The GLX objects behind a GLX surface.
  const GlxContext& glx() const { return glx_; }

 private:
  HeadlessSurface() = default;
  Result<void> makeEglContext();
  Result<void> makeGlxContext();
  Result<void> makeFramebuffer();
  Context kind_ = Context::Egl;
  void* display_ = nullptr;
  void* config_ = nullptr;
  void* context_ = nullptr;
  GlxContext glx_;
  int width_ = 0;
  int height_ = 0;
  unsigned framebuffer_ = 0;
  unsigned color_ = 0;
  unsigned depth_ = 0;
  void* inFlight_ = nullptr;  // the fence of the last frame presented
};

// A resizable desktop window (SDL2) with its own GL context.
class WindowSurface : public Surface {
 public:
  // Fails where no display or no GL 3.3 context is available.
  static Result<std::unique_ptr<WindowSurface>> create(const std::string& title, int width, int height);
  ~WindowSurface() override;

  int width() const override;
  int height() const override;
  unsigned framebuffer() const override { return 0; }
  void present() override;
  SDL_Window* window() const { return window_; }

 private:
  WindowSurface() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace fernway::gl
