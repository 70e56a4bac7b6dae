#pragma once
// An OpenGL 3.3 core context through GLX on the X display, current on a 1x1 pbuffer: for a
// headset runtime that binds OpenGL only through Xlib. Kept apart from the GL entry points, as
// the X and GLX headers define names of their own.

#include "platform/core/result.hpp"

namespace fernway::gl {

struct GlxContext {
  void* display = nullptr;  // Display*
  void* config = nullptr;   // GLXFBConfig
  unsigned long visualId = 0;
  unsigned long drawable = 0;  // GLXPbuffer
  void* context = nullptr;     // GLXContext
};

// Fails with one line where there is no X display or no such context; frees what it made.
Result<GlxContext> makeGlxContext();
bool glxContextCurrent(const GlxContext& glx);
void destroyGlxContext(GlxContext& glx);
void* glxLookup(const char* name);

}  // namespace fernway::gl
