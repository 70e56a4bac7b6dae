#pragma once

#include "platform/core/log.hpp"

namespace fernway::gl {

// The image a scene is drawn into before the full-screen pass brings it to the output: in
// 8-bit or half-float colour (light brighter than 1 kept for the tone curve), with one or more
// samples per pixel (multisampled edges, resolved before the pass reads it), and on request a
// copy of its depth as a texture for what fades where it meets the scene (soft particles).
class SceneBuffer {
 public:
  struct Format {
    bool highRange = false;  // RGBA16F instead of RGBA8
    int samples = 1;
    bool operator==(const Format&) const = default;
  };

  SceneBuffer() = default;
  SceneBuffer(const SceneBuffer&) = delete;
  SceneBuffer& operator=(const SceneBuffer&) = delete;
  ~SceneBuffer();

  // Binds the buffer for drawing, (re)made when the size or format changed. More samples than
  // the driver offers are reduced to what it offers; a format it cannot draw into falls back to
  // one sample, reported once.
  void bind(Log& log, int width, int height, Format format);
  // Copies the depth drawn so far into the depth texture and binds the buffer again; returns
  // the texture.
  unsigned copyDepth();
  // Copies the depth drawn into `framebuffer`'s depth attachment (the same format, 24-bit depth
  // and stencil), for a headset runtime that reprojects with it.
  void copyDepthTo(unsigned framebuffer);
  // The colour drawn, resolved to one sample per pixel, as a texture.
  unsigned resolve();
  int samples() const { return samples_; }

 private:
  void release();
  void make(Log& log);

  int width_ = 0, height_ = 0;
  Format format_{};
  int samples_ = 1;                                    // what the buffer was made with
  unsigned draw_ = 0, drawColor_ = 0, drawDepth_ = 0;  // the framebuffer drawn into
  unsigned resolved_ = 0, resolvedColor_ = 0;          // its colour as a texture
  unsigned depthCopy_ = 0, depthTexture_ = 0;          // its depth as a texture
  bool warned_ = false;
};

}  // namespace fernway::gl
