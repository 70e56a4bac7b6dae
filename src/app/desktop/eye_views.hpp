#pragma once
// A headset's eyes as the renderer draws them: each eye's view relative to the view camera, drawn
// into a colour texture through a framebuffer of its own. The headset backend draws the runtime's
// eyes with it and the window's stereo view the simulated headset's, so both go the same way.

#include <map>

#include "gl/frame.hpp"
#include "gl/renderer.hpp"
#include "platform/core/engine.hpp"

namespace fernway {

// The simulated headset's eyes: 63 mm apart (a typical adult's), level with the head and looking
// where it looks, with a 90° vertical field of view.
inline constexpr float kSimulatedEyeDistance = 0.063f;
inline constexpr float kSimulatedTanHalfHeight = 1.0f;

// The simulated headset's left (0) or right (1) eye for an image of `aspect` (width over height):
// the field of view symmetric about the eye's axis, with square pixels.
gl::EyeView simulatedEye(int eye, float aspect);

// An eye posed in tracking space (with the tangents of its field of view's edges), as seen from
// the head, whose pose in the same space the rig puts on the view camera.
struct TrackedEye {
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float tanLeft = -1.0f, tanRight = 1.0f, tanDown = -1.0f, tanUp = 1.0f;
};
gl::EyeView eyeFromHead(const Vec3& headPosition, const Quat& headRotation, const TrackedEye& eye);

// Draws eyes into colour textures (GL_TEXTURE_2D), each through a framebuffer with a depth buffer
// made for it on its first use, and sized again when the texture's size changes.
class EyeRenderer {
 public:
  EyeRenderer() = default;
  EyeRenderer(const EyeRenderer&) = delete;
  EyeRenderer& operator=(const EyeRenderer&) = delete;
  ~EyeRenderer();

  // Within the frame, after its render (a Screen-stage pass): see GlRenderer::renderView.
  // `depthTexture` (24-bit depth and stencil), when not 0, receives the eye's depth.
  void draw(gl::GlRenderer& renderer, Engine& engine, const gl::EyeView& eye, unsigned texture, int width, int height,
            unsigned depthTexture = 0);
  // The framebuffer `texture` is drawn through; 0 before its first draw.
  unsigned framebufferOf(unsigned texture) const;

 private:
  struct Target {
    unsigned framebuffer = 0, depth = 0;
    unsigned depthTexture = 0;  // attached in place of `depth`
    int width = 0, height = 0;
  };
  std::map<unsigned, Target> targets_;
};

}  // namespace fernway
