#pragma once
// What every pass of a frame shares: the view and the scene's lighting, the counts, and the
// context a pass draws with.

#include "platform/core/engine.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/material.hpp"

namespace fernway::gl {

class GpuCache;
class MaterialShader;
class StreamBuffer;
class TextPass;

// The view and the lighting of the frame being drawn, found once before the passes run.
struct FrameState {
  Mat4 view{1.0f};
  Mat4 projection{1.0f};
  Mat4 viewProjection{1.0f};
  Vec3 cameraPosition{0.0f};
  Vec3 sunDirection{0.0f, -1.0f, 0.0f};
  Vec3 sunColor{0.0f};
  Vec3 ambient{0.2f};
  Vec3 fogColor{0.5f};
  float fogDensity = 0.0f;
  const Material* skybox = nullptr;  // the scene's render settings', if any

  // From the camera (aspect: the image's width over its height) and the scene's render
  // settings and first light; without a light the sun is dark and keeps its direction.
  void update(Scene& scene, const Camera& camera, float aspect);
};

// Counts of the last frame, for tests and the benchmark.
struct RenderStats {
  int meshesDrawn = 0;
  int culled = 0;
  int uploads = 0;    // GPU buffers or textures (re)made
  int projected = 0;  // meshes drawn again under a projector
};

// Where a pass added to the renderer runs in the frame.
enum class PassStage {
  // After the opaque meshes, before anything transparent: the material shader is in use with
  // the frame's uniforms, depth test and writes on, no blending.
  Opaque,
  // On the final image, after colour grading and the overlay: nothing is set up.
  Screen,
};

struct PassContext {
  Engine& engine;
  Scene& scene;
  const Camera* camera;  // null in the Screen stage of a frame without a camera
  const FrameState& frame;
  int width, height;  // of the image, in pixels
  MaterialShader& shader;
  GpuCache& cache;
  StreamBuffer& stream;
  TextPass& text;
};

// Drawing that is not built into the renderer, added at a stage (`GlRenderer::addPass`).
class RenderPass {
 public:
  virtual ~RenderPass() = default;
  virtual void draw(PassContext& context) = 0;
  // Before the first frame of a new scene: forget what was found in the old one.
  virtual void sceneLoaded(Scene&) {}
};

}  // namespace fernway::gl
