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

// One eye of a headset, relative to the view camera (offset and turn from its pose), with the
// tangents of its field of view's edges (left and down negative).
struct EyeView {
  Vec3 offset{0.0f};
  Quat turn{1.0f, 0.0f, 0.0f, 0.0f};
  float tanLeft = -1.0f, tanRight = 1.0f, tanDown = -1.0f, tanUp = 1.0f;
};

// The sun's shadow map as the surfaces sample it (made by ShadowPass); no texture: no shadows.
struct ShadowState {
  unsigned texture = 0;
  Mat4 worldToShadow{1.0f};   // world to the map's texture coordinates and depth (0-1)
  float normalOffset = 0.0f;  // metres a surface's sample point moves out along its normal
  float strength = 0.0f;
  float fadeStart = 0.0f, fadeEnd = 0.0f;  // distances from the viewer
  bool soft = false;                       // four filtered compares instead of one
  float spread = 0.0f;                     // of the four taps, in texture coordinates
};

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
  Vec3 backgroundColor{0.0f};        // what the camera clears to
  float time = 0.0f;                 // the world clock, wrapped each hour, for what sways and drifts
  float motionScale = 1.0f;          // of ambient sway and waves (WorldMotion)
  const Light* sun = nullptr;        // the light sunDirection and sunColor come from
  ShadowState shadow;                // this frame's, for every view of it

  // From the camera (aspect: the image's width over its height) and the scene's render
  // settings and first light; without a light the sun is dark and keeps its direction.
  void update(Scene& scene, const Camera& camera, float aspect);
  // The view and projection of `eye` placed on the camera `eyeOf`.
  void aimAt(const Transform& eyeOf, const EyeView& eye, float nearPlane, float farPlane);
};

// Counts of the last frame, for tests and the benchmark.
struct RenderStats {
  int meshesDrawn = 0;
  int culled = 0;
  int meshTriangles = 0;  // of the meshes drawn
  int drawCalls = 0;      // of meshes and plants
  int plantsDrawn = 0;    // Vegetation instances
  int plantTriangles = 0;
  int uploads = 0;    // GPU buffers or textures (re)made
  int projected = 0;  // meshes drawn again under a projector
  int particlesDrawn = 0;
  int shadowCasters = 0;  // meshes drawn into the sun's shadow map
  bool flareDrawn = false;
  bool vignetteDrawn = false;
};

// Where a pass added to the renderer runs in the frame.
enum class PassStage {
  // After the opaque meshes, before the sky and anything transparent: the material shader is in
  // use with the frame's uniforms, depth test and writes on, no blending. The sky fills only the
  // pixels left at the far depth, so what is drawn here writes depth.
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
