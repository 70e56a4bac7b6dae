/*
 * Draws the scene once per simulated eye into two textures, then copies both side by side into the
 * framebuffer that was bound when draw began. StereoView owns the textures, while its EyeRenderer
 * owns the framebuffers around them.
 */
#include "app/desktop/stereo_view.hpp"

#include "gl/gl_api.hpp"

namespace fernway {

StereoView::~StereoView() { gl::glDeleteTextures(2, textures_); }

void StereoView::size(int width, int height) {
  if (width == width_ && height == height_) return;
  // The names are made once and survive a resize, because eyes_ finds its framebuffers by texture
  // name.
  if (!textures_[0]) gl::glGenTextures(2, textures_);
  for (unsigned texture : textures_) {
    gl::glBindTexture(GL_TEXTURE_2D, texture);
    gl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, which these textures do not have.
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  width_ = width;
  height_ = height;
}

void StereoView::draw(gl::PassContext& context) {
  const int eyeWidth = context.width / 2, height = context.height;
  if (eyeWidth <= 0 || height <= 0) return;
  GLint picture = 0;
  // Remembered because drawing the eyes binds other framebuffers.
  gl::glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &picture);
  size(eyeWidth, height);
  auto& renderer = context.engine.system<gl::GlRenderer>();
  const float aspect = static_cast<float>(eyeWidth) / static_cast<float>(height);
  for (int eye = 0; eye < 2; ++eye) {
    eyes_.draw(renderer, context.engine, simulatedEye(eye, aspect), textures_[eye], eyeWidth, height);
  }
  gl::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<unsigned>(picture));
  gl::glViewport(0, 0, context.width, context.height);
  gl::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  gl::glClear(GL_COLOR_BUFFER_BIT);  // an odd width leaves a column between the eyes
  for (int eye = 0; eye < 2; ++eye) {
    // At a width of 1281 each eye is 640 wide and the right one starts at 641, leaving column 640
    // black.
    const int x = eye == 0 ? 0 : context.width - eyeWidth;
    gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, eyes_.framebufferOf(textures_[eye]));
    gl::glBlitFramebuffer(0, 0, eyeWidth, height, x, 0, x + eyeWidth, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  gl::glBindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(picture));
}

}  // namespace fernway
