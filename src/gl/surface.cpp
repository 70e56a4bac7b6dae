/*
 * Makes an OpenGL context, loads the GL functions through a lookup that belongs to it, and gives
 * the renderer a framebuffer to draw into, offscreen or in an SDL window. Both create functions
 * make the object early and fill it step by step, so that after a later failure its destructor
 * runs on whatever exists by then. The offscreen kind goes from context to functions to
 * framebuffer, since the last step already calls GL. Each frame ends in present, and
 * readFramebuffer copies an image back to memory.
 */
#include "gl/surface.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include "gl/gl_api.hpp"
#include "gl/glx_context.hpp"

namespace fernway::gl {

// Sizes rgba to exactly w * h * 4 bytes, whatever it held before. An image without pixels gives an
// empty vector and makes no GL call. Otherwise the framebuffer stays bound for reading afterwards;
// the draw binding is not touched.
void Surface::readFramebuffer(unsigned framebuffer, int w, int h, std::vector<std::uint8_t>& rgba) {
  rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  if (rgba.empty()) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // Rows must arrive without padding, as the buffer has no room for it. With an alignment of 8, a
  // row of 3 pixels (12 bytes) would take 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL's rows run from the bottom.
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> swap(row);  // only screenshots and tests read back
  // Row y trades places with row h - 1 - y. With h = 5 the pairs are 0 and 4, then 1 and 3, and
  // row 2 stays; going on up to h would swap them all back.
  for (int y = 0; y < h / 2; ++y) {
    std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = rgba.data() + static_cast<std::size_t>(h - 1 - y) * row;
    std::copy(a, a + row, swap.data());
    std::copy(b, b + row, a);
    std::copy(swap.data(), swap.data() + row, b);
  }
}

namespace {

void* eglLookup(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

void* sdlLookup(const char* name) { return SDL_GL_GetProcAddress(name); }

// Falls back to the default display when the extension, its function or the display itself is
// missing. The result is not initialized yet and may be EGL_NO_DISPLAY, which makeEglContext
// checks.
EGLDisplay surfacelessDisplay() {
  // Without a display this asks for the client extensions; an EGL that cannot answer returns null,
  // hence the test before the search.
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (extensions && std::string_view(extensions).find("EGL_MESA_platform_surfaceless") != std::string_view::npos) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
      if (EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)) return d;
    }
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

Result<std::unique_ptr<HeadlessSurface>> HeadlessSurface::create(int width, int height, Context kind) {
  if (width <= 0 || height <= 0) return Failure{"the image size must be positive"};
  std::unique_ptr<HeadlessSurface> s(new HeadlessSurface());
  // Set before anything can fail, because the destructor picks the EGL or the GLX way by it.
  s->kind_ = kind;
  s->width_ = width;
  s->height_ = height;
  if (auto made = kind == Context::Glx ? s->makeGlxContext() : s->makeEglContext(); !made) return Failure{made.error()};
  if (auto made = s->makeFramebuffer(); !made) return Failure{made.error()};
  return s;
}

Result<void> HeadlessSurface::makeEglContext() {
  EGLDisplay display = surfacelessDisplay();
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return Failure{"no EGL display"};
  // EGL starts with OpenGL ES bound, and eglCreateContext follows the binding, so this has to come
  // first.
  if (!eglBindAPI(EGL_OPENGL_API)) return Failure{"EGL offers no desktop OpenGL"};
  // The surface type defaults to window, which a display without a window system may not offer, so
  // pbuffer is asked for instead. No pbuffer is ever made here.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // The call also succeeds when nothing matches, so the count needs its own test.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
    return Failure{"no EGL configuration for OpenGL"};
  }
  const EGLint contextAttributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) return Failure{"no OpenGL 3.3 core context"};
  // Stored before the context is made current, so that the destructor can destroy it if that step
  // fails.
  display_ = display;
  config_ = config;
  context_ = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    return Failure{"the context cannot be made current without a surface"};
  }
  return loadFunctions(eglLookup);
}

Result<void> HeadlessSurface::makeGlxContext() {
  auto made = gl::makeGlxContext();
  if (!made) return Failure{made.error()};
  glx_ = made.value();
  return loadFunctions(glxLookup);
}

// Needs the context current and the functions loaded. Leaves the new framebuffer bound, and the
// storage keeps the size given to create.
Result<void> HeadlessSurface::makeFramebuffer() {
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  // Depth and stencil share one packed buffer, attached to both points at once.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    return Failure{"the offscreen framebuffer is incomplete"};
  }
  return {};
}

HeadlessSurface::~HeadlessSurface() {
  const bool current = kind_ == Context::Glx ? glxContextCurrent(glx_)
                                             : context_ && eglGetCurrentContext() == static_cast<EGLContext>(context_);
  // GL deletes names in whichever context is current. Under another context the same small numbers
  // could belong to its objects, so the deletions are skipped then.
  if (current && framebuffer_) {
    if (inFlight_) glDeleteSync(static_cast<GLsync>(inFlight_));
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
  }
  if (kind_ == Context::Glx) {
    destroyGlxContext(glx_);
    return;
  }
  auto display = static_cast<EGLDisplay>(display_);
  // A context that is still current is only marked for destruction, so it is released first.
  if (current) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display, static_cast<EGLContext>(context_));
}

void HeadlessSurface::present() {
  // Without a window nothing ever waits for the driver, and llvmpipe queues every frame it is
  // given (about 1 MB each). Keep one frame in flight: wait for the last one, fence this one.
  // Cheaper than glFinish or glFlush per frame, and memory stays flat.
  if (inFlight_) {
    // Blocks until the commands before the last fence are done. The first call finds no fence and
    // goes straight on.
    glClientWaitSync(static_cast<GLsync>(inFlight_), GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    glDeleteSync(static_cast<GLsync>(inFlight_));
  }
  inFlight_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
}

Result<std::unique_ptr<WindowSurface>> WindowSurface::create(const std::string& title, int width, int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) return Failure{SDL_GetError()};
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Made only once SDL_InitSubSystem has succeeded, as the destructor always calls the matching
  // SDL_QuitSubSystem.
  std::unique_ptr<WindowSurface> s(new WindowSurface());
  // The attributes above must be set by now: SDL reads depth size and double buffering when it
  // makes the window, the version and profile when it makes the context.
  s->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!s->window_) return Failure{SDL_GetError()};
  s->context_ = SDL_GL_CreateContext(s->window_);
  if (!s->context_) return Failure{SDL_GetError()};
  // Asks for swaps in step with the display. The result is not checked, so a driver that refuses
  // still gets a window.
  SDL_GL_SetSwapInterval(1);
  if (auto loaded = loadFunctions(sdlLookup); !loaded) return Failure{loaded.error()};
  return s;
}

WindowSurface::~WindowSurface() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

// Counts pixels, not window units: on a high-density display a window 800 units wide may be 1600
// pixels wide. Asking SDL each time also follows a resize.
int WindowSurface::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int WindowSurface::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

void WindowSurface::present() { SDL_GL_SwapWindow(window_); }

}  // namespace fernway::gl
