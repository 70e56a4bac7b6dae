/*
 * Turns eye poses into views relative to the head and renders them into textures the caller
 * supplies. Both view functions give the same kind of result, which the drawing step hands to the
 * renderer with a framebuffer cached under the texture's name. Drawing and destruction both need
 * the GL context current.
 */
#include "app/desktop/eye_views.hpp"

#include <glm/gtc/quaternion.hpp>

#include "gl/gl_api.hpp"

namespace fernway {

// The edges are tangents: with an aspect of 1.5 they run from -1.5 to 1.5 across and -1 to 1
// upwards, and the left eye sits at x = -0.0315.
gl::EyeView simulatedEye(int eye, float aspect) {
  const float side = eye == 0 ? -0.5f : 0.5f;
  const float halfWidth = kSimulatedTanHalfHeight * aspect;
  return {Vec3(side * kSimulatedEyeDistance, 0.0f, 0.0f),
          Quat(1.0f, 0.0f, 0.0f, 0.0f),
          -halfWidth,
          halfWidth,
          -kSimulatedTanHalfHeight,
          kSimulatedTanHalfHeight};
}

// The offset is taken first, then turned back. For a head at (0, 1.6, 0) turned 90° left, an eye
// at (0, 1.6, -0.0315) comes out at (0.0315, 0, 0), to its right. The tangents are relative to the
// eye's own axes, so they pass unchanged.
gl::EyeView eyeFromHead(const Vec3& headPosition, const Quat& headRotation, const TrackedEye& eye) {
  const Quat undoHead = glm::inverse(headRotation);
  return {undoHead * (eye.position - headPosition),
          undoHead * eye.rotation,
          eye.tanLeft,
          eye.tanRight,
          eye.tanDown,
          eye.tanUp};
}

// The colour and depth textures are the caller's and are not deleted here.
EyeRenderer::~EyeRenderer() {
  for (auto& [texture, target] : targets_) {
    gl::glDeleteFramebuffers(1, &target.framebuffer);
    gl::glDeleteRenderbuffers(1, &target.depth);
  }
}

void EyeRenderer::draw(gl::GlRenderer& renderer, Engine& engine, const gl::EyeView& eye, unsigned texture, int width,
                       int height, unsigned depthTexture) {
  // Returning before the lookup keeps unusable textures out of the map, since operator[] would add
  // an entry.
  if (!texture || width <= 0 || height <= 0) return;
  Target& t = targets_[texture];
  if (!t.framebuffer) {
    gl::glGenFramebuffers(1, &t.framebuffer);
    gl::glGenRenderbuffers(1, &t.depth);
  }
  // A new target has size 0 by 0, which the check above rules out for a draw, so the first draw
  // always attaches.
  if (t.width != width || t.height != height || t.depthTexture != depthTexture) {
    gl::glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    gl::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (depthTexture) {
      gl::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    } else {
      gl::glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
      gl::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
      gl::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    t.width = width;
    t.height = height;
    t.depthTexture = depthTexture;
  }
  renderer.renderView(engine, eye, t.framebuffer, width, height);
}

// find() rather than operator[], so that asking about an undrawn texture adds no target.
unsigned EyeRenderer::framebufferOf(unsigned texture) const {
  const auto found = targets_.find(texture);
  return found == targets_.end() ? 0 : found->second.framebuffer;
}

}  // namespace fernway
