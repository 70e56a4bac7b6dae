/*
 * Makes an OpenGL 3.3 core context through GLX without a window, and takes it down again. Creation
 * records each handle in the result as soon as it exists, so a failure at any later step can hand
 * the partly filled struct to the same teardown the owner uses. On success the context is current
 * on the calling thread and the caller owns the handles.
 */
#include "gl/glx_context.hpp"

#include <GL/glx.h>

namespace fernway::gl {

void* glxLookup(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

Result<GlxContext> makeGlxContext() {
  GlxContext glx;
  Display* x = XOpenDisplay(nullptr);
  if (!x) return Failure{"no X display for GLX (is DISPLAY set?)"};
  glx.display = x;
  auto fail = [&](const char* why) {
    destroyGlxContext(glx);
    return Failure{why};
  };
  const int configAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(x, DefaultScreen(x), configAttributes, &count);
  if (!configs || count == 0) {
    if (configs) XFree(configs);
    return fail("no GLX configuration for OpenGL");
  }
  // Freeing the list leaves the configurations themselves valid, so the handle copied out can
  // still be used.
  GLXFBConfig config = configs[0];
  XFree(configs);
  glx.config = config;
  int visual = 0;
  glXGetFBConfigAttrib(x, config, GLX_VISUAL_ID, &visual);
  glx.visualId = static_cast<unsigned long>(visual);
  // An extension function, so it is looked up at run time before use.
  auto createContext = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(glxLookup("glXCreateContextAttribsARB"));
  if (!createContext) return fail("GLX cannot make an OpenGL 3.3 core context");
  const int contextAttributes[] = {
      GLX_CONTEXT_MAJOR_VERSION_ARB,    3,   GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
      GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
  GLXContext context = createContext(x, config, nullptr, True, contextAttributes);
  if (!context) return fail("no OpenGL 3.3 core context");
  glx.context = context;
  // The runtime is handed a drawable; the frames themselves go to a framebuffer object.
  const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
  glx.drawable = glXCreatePbuffer(x, config, pbufferAttributes);
  if (!glx.drawable || !glXMakeContextCurrent(x, glx.drawable, glx.drawable, context)) {
    return fail("the GLX context cannot be made current");
  }
  return glx;
}

bool glxContextCurrent(const GlxContext& glx) {
  // GLX keeps a current context per thread, so this answers for the calling thread. The null test
  // stops an empty struct from matching "no context current".
  return glx.context && glXGetCurrentContext() == static_cast<GLXContext>(glx.context);
}

void destroyGlxContext(GlxContext& glx) {
  auto* x = static_cast<Display*>(glx.display);
  if (!x) return;
  // GLX puts off destroying a context while it is current, so it is released first; another
  // current context is left alone.
  if (glxContextCurrent(glx)) glXMakeContextCurrent(x, None, None, nullptr);
  if (glx.drawable) glXDestroyPbuffer(x, glx.drawable);
  if (glx.context) glXDestroyContext(x, static_cast<GLXContext>(glx.context));
  // Closed last, since the calls above need the connection. Clearing the struct then makes a
  // second call do nothing.
  XCloseDisplay(x);
  glx = {};
}

}  // namespace fernway::gl
