/*
 * Declares the GL entry points as function pointers in this namespace, so that a call looks like
 * ordinary GL but goes to whatever the context's lookup returned. One macro list names each
 * function with its pointer type, and it is expanded with different macros to declare, define and
 * load them. The pointers are null until loadFunctions() has run, so it must succeed before any GL
 * call is made. The pointers can also be reassigned, which is how object creation and deletion
 * come to be counted for liveObjects().
 */
#pragma once
// The OpenGL 3.3 core entry points the renderer uses, loaded at run time from the context's
// own lookup (EGL or SDL), so the program starts and runs headless where no GL exists.

#include <GL/glcorearb.h>

#include "platform/core/result.hpp"

namespace fernway::gl {

// clang-format off
#define FERNWAY_GL_FUNCTIONS(X)                                                                   \
  X(PFNGLGETSTRINGPROC, glGetString) X(PFNGLGETERRORPROC, glGetError) X(PFNGLCLEARPROC, glClear)  \
  X(PFNGLCLEARCOLORPROC, glClearColor) X(PFNGLVIEWPORTPROC, glViewport)                           \
  X(PFNGLENABLEPROC, glEnable) X(PFNGLDISABLEPROC, glDisable) X(PFNGLBLENDFUNCPROC, glBlendFunc)  \
  X(PFNGLDEPTHMASKPROC, glDepthMask) X(PFNGLDEPTHFUNCPROC, glDepthFunc)                           \
  X(PFNGLREADPIXELSPROC, glReadPixels) X(PFNGLPIXELSTOREIPROC, glPixelStorei)                     \
  X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                          \
  X(PFNGLFINISHPROC, glFinish)                                                                    \
  X(PFNGLFLUSHPROC, glFlush) X(PFNGLFENCESYNCPROC, glFenceSync)                                   \
  X(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync) X(PFNGLDELETESYNCPROC, glDeleteSync)               \
  X(PFNGLGENQUERIESPROC, glGenQueries) X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                 \
  X(PFNGLBEGINQUERYPROC, glBeginQuery) X(PFNGLENDQUERYPROC, glEndQuery)                           \
  X(PFNGLGETQUERYOBJECTUI64VPROC, glGetQueryObjectui64v)                                          \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays) X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)   \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays) X(PFNGLGENBUFFERSPROC, glGenBuffers)       \
  X(PFNGLBINDBUFFERPROC, glBindBuffer) X(PFNGLBUFFERDATAPROC, glBufferData)                       \
  X(PFNGLBUFFERSUBDATAPROC, glBufferSubData) X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)           \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                          \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                  \
  X(PFNGLDRAWELEMENTSPROC, glDrawElements) X(PFNGLDRAWARRAYSPROC, glDrawArrays)                   \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, glDrawElementsInstanced)                                      \
  X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)                                          \
  X(PFNGLCREATESHADERPROC, glCreateShader) X(PFNGLSHADERSOURCEPROC, glShaderSource)               \
  X(PFNGLCOMPILESHADERPROC, glCompileShader) X(PFNGLGETSHADERIVPROC, glGetShaderiv)               \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) X(PFNGLCREATEPROGRAMPROC, glCreateProgram)     \
  X(PFNGLATTACHSHADERPROC, glAttachShader) X(PFNGLLINKPROGRAMPROC, glLinkProgram)                 \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv) X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)     \
  X(PFNGLDELETESHADERPROC, glDeleteShader) X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)             \
  X(PFNGLUSEPROGRAMPROC, glUseProgram) X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)       \
  X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation) X(PFNGLUNIFORM1IPROC, glUniform1i)         \
  X(PFNGLUNIFORM1FPROC, glUniform1f) X(PFNGLUNIFORM3FPROC, glUniform3f)                           \
  X(PFNGLUNIFORM2FPROC, glUniform2f) X(PFNGLSCISSORPROC, glScissor)                               \
  X(PFNGLUNIFORM4FPROC, glUniform4f) X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)             \
  X(PFNGLGENTEXTURESPROC, glGenTextures) X(PFNGLBINDTEXTUREPROC, glBindTexture)                   \
  X(PFNGLTEXIMAGE2DPROC, glTexImage2D) X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                 \
  X(PFNGLDELETETEXTURESPROC, glDeleteTextures) X(PFNGLACTIVETEXTUREPROC, glActiveTexture)         \
  X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap) X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)     \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                  \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                        \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                  \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers) X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer) \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                          \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                    \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                            \
  X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset) X(PFNGLTEXPARAMETERFVPROC, glTexParameterfv) \
  X(PFNGLDRAWBUFFERPROC, glDrawBuffer) X(PFNGLREADBUFFERPROC, glReadBuffer) \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers) X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer) \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample)
// clang-format on

#define FERNWAY_GL_DECLARE(type, name) extern type name;
// Expands to one extern declaration for each entry, such as `extern PFNGLCLEARPROC glClear;`. A
// new function needs only another X(type, name) in the list, as the definition and the loading
// expand the same list. The name must be spelled exactly as GL spells it, because it is also
// turned into the string passed to the lookup. An added entry becomes mandatory: loading fails on
// a context that lacks it.
FERNWAY_GL_FUNCTIONS(FERNWAY_GL_DECLARE)
#undef FERNWAY_GL_DECLARE

using ProcLookup = void* (*)(const char* name);
// Loads every entry point through `lookup`; fails, naming the first missing one, when any is absent.
Result<void> loadFunctions(ProcLookup lookup);

// GL objects made and not yet deleted through these entry points, in every context of the
// process (for --stats and the soak: a count that grows is a leak).
struct GlObjectCounts {
  // These seven kinds are the ones whose create and delete calls are wrapped. Queries and sync
  // objects are also made through this list but are not tallied, so a leak of those does not show
  // here. A new field has to be added to total() and, in the same position, to the list that
  // liveObjects() returns.
  long textures = 0, buffers = 0, vertexArrays = 0, programs = 0, shaders = 0, framebuffers = 0, renderbuffers = 0;
  // Growth in one kind can be hidden in the sum by a fall in another: two textures more and two
  // buffers fewer leave it unchanged. Comparing the whole struct tells them apart.
  long total() const { return textures + buffers + vertexArrays + programs + shaders + framebuffers + renderbuffers; }
  // Compares field by field, so two readings are equal only when every kind matches.
  bool operator==(const GlObjectCounts&) const = default;
};
// Each counter is read on its own with relaxed order, so the result is a consistent picture only
// while no other thread is making or deleting objects. A count drops when the delete call is made,
// even if GL keeps the object for longer, as it does with a shader still attached to a program.
GlObjectCounts liveObjects();

}  // namespace fernway::gl
