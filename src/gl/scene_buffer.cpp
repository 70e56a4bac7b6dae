/*
 * Keeps one offscreen framebuffer for the scene and hands its colour and depth on as textures.
 * bind comes first: it has make build the objects when size or format differ, and make starts with
 * release, so nothing of the old size survives. Drawing then goes into draw_; copyDepth,
 * copyDepthTo and resolve blit out of it at the same size. All of it works on the current OpenGL
 * context.
 */
#include "gl/scene_buffer.hpp"

#include <algorithm>
#include <string>

#include "gl/gl_api.hpp"

namespace fernway::gl {

namespace {

// Only allocates: the null data leaves the contents undefined until something is drawn or blitted
// in. The minifying filter must be set, since OpenGL's default expects mipmaps and the texture has
// none.
void sizeTexture(unsigned texture, GLenum internalFormat, GLenum format, GLenum type, int width, int height) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// One sample takes the plain call, so that the depth has the same sample count as the texture it
// is attached beside; a framebuffer with mixed counts is incomplete.
void sizeRenderbuffer(unsigned renderbuffer, int samples, GLenum internalFormat, int width, int height) {
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  if (samples > 1) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
  }
}

}  // namespace

SceneBuffer::~SceneBuffer() { release(); }

// Deleting the name 0 does nothing, so a half-built buffer can be released too. The names return
// to 0 because bind and copyDepth read that as "not made yet".
void SceneBuffer::release() {
  const unsigned framebuffers[] = {draw_, resolved_, depthCopy_};
  const unsigned textures[] = {resolvedColor_, depthTexture_};
  const unsigned renderbuffers[] = {drawColor_, drawDepth_};
  glDeleteFramebuffers(3, framebuffers);
  glDeleteTextures(2, textures);
  glDeleteRenderbuffers(2, renderbuffers);
  draw_ = drawColor_ = drawDepth_ = resolved_ = resolvedColor_ = depthCopy_ = depthTexture_ = 0;
}

void SceneBuffer::bind(Log& log, int width, int height, Format format) {
  if (!draw_ || width != width_ || height != height_ || !(format == format_)) {
    width_ = width, height_ = height, format_ = format;
    make(log);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, draw_);
}

void SceneBuffer::make(Log& log) {
  release();
  GLint most = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  // Asked for 8 where the driver offers 4, this gives 4; asked for 0, it gives 1. The inner max
  // keeps the upper bound from falling below the lower, which std::clamp does not allow.
  samples_ = std::clamp(format_.samples, 1, std::max(most, 1));
  const GLenum color = format_.highRange ? GL_RGBA16F : GL_RGBA8;
  const GLenum type = format_.highRange ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;

  glGenTextures(1, &resolvedColor_);
  sizeTexture(resolvedColor_, color, GL_RGBA, type, width_, height_);
  glGenFramebuffers(1, &draw_);
  glGenRenderbuffers(1, &drawDepth_);
  if (samples_ > 1) {
    glGenRenderbuffers(1, &drawColor_);
    sizeRenderbuffer(drawColor_, samples_, color, width_, height_);
    glGenFramebuffers(1, &resolved_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolved_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolvedColor_, 0);
  }
  sizeRenderbuffer(drawDepth_, samples_, GL_DEPTH24_STENCIL8, width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, draw_);
  if (samples_ > 1) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, drawColor_);
  } else {
    // One sample: the scene is drawn straight into the texture the full-screen pass reads.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolvedColor_, 0);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, drawDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && samples_ > 1) {
    if (!warned_) {
      log.warning("The driver cannot draw " + std::to_string(samples_) +
                  " samples per pixel into the scene's image; it is drawn without anti-aliasing");
      warned_ = true;
    }
    format_.samples = 1;
    // Recurses once at most: samples_ is 1 the second time, so the check above cannot pass again.
    // The release at the start frees the failed attempt.
    make(log);
  }
}

unsigned SceneBuffer::copyDepth() {
  // Made at the first request after each make, so a view that never asks for depth has no such
  // texture.
  if (!depthCopy_) {
    glGenTextures(1, &depthTexture_);
    // The same format as drawDepth_, which a depth blit requires.
    sizeTexture(depthTexture_, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, width_, height_);
    glGenFramebuffers(1, &depthCopy_);
    glBindFramebuffer(GL_FRAMEBUFFER, depthCopy_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthTexture_, 0);
  }
  // A multisampled depth is reduced to one of each pixel's samples, which is near enough for a
  // fade over centimetres.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthCopy_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  // The blit left separate read and draw bindings; this restores both, so that drawing can go on.
  glBindFramebuffer(GL_FRAMEBUFFER, draw_);
  return depthTexture_;
}

// With one sample there is nothing to copy, as draw_ already renders into resolvedColor_. With
// more, resolved_ stays bound for drawing, so the caller binds its own target next.
unsigned SceneBuffer::resolve() {
  if (samples_ > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  return resolvedColor_;
}

// The target needs to be as large as this buffer, since a multisampled source cannot be scaled. It
// is left bound afterwards, not draw_.
void SceneBuffer::copyDepthTo(unsigned framebuffer) {
  if (!draw_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

}  // namespace fernway::gl
