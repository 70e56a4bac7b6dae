#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gl/font.hpp"
#include "gl/programs.hpp"
#include "gl/surface.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/result.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/renderers.hpp"

namespace fernway::gl {

// Draws the active scene's render data with OpenGL 3.3 into a surface: the scene in `render`,
// then (after the components' onAfterRender) the graded image, the overlay and the help text in
// `afterRender`, and presents. GPU copies of meshes and textures are made once per asset and
// refreshed when the asset's version changes.
class GlRenderer : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Renderer;

  // The surface's context must be current. Fails when the shaders or the font cannot be built.
  static Result<std::unique_ptr<GlRenderer>> create(Surface& surface);
  ~GlRenderer() override;

  // Written as a PNG after the next frame is drawn; the result is logged.
  void requestScreenshot(std::string path) { screenshotPath_ = std::move(path); }
  // Writes the last frame drawn as a PNG now. Fails when nothing was drawn or the file cannot be
  // written.
  Result<void> saveLastFrame(const std::string& path);
  // Lines drawn over the image, top left (empty: none).
  void setHelpText(std::string text) { helpText_ = std::move(text); }
  // Draws a small box at each hand anchor of the scene's camera rig, so a desktop user sees
  // where the simulated controllers are.
  void setDrawHands(bool draw) { drawHands_ = draw; }

  // The camera drawn this frame: the camera on a camera rig's centre-eye anchor, else the first
  // tagged "MainCamera", else the first camera.
  static Camera* viewCamera(Scene& scene);

  // Counts of the last frame, for tests and the benchmark.
  struct Stats {
    int meshesDrawn = 0;
    int culled = 0;
    int uploads = 0;  // GPU buffers or textures (re)made
  };
  const Stats& stats() const { return stats_; }

  void render(Engine& engine) override;
  void afterRender(Engine& engine) override;
  void sceneLoaded(Engine& engine, Scene& scene) override;

 private:
  struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    std::uint64_t version = 0;
    unsigned vao = 0, vbo = 0, ibo = 0;
    std::size_t vertexCapacity = 0, indexCapacity = 0;
    int indexCount = 0;
  };
  struct GpuTexture {
    std::weak_ptr<const Texture> source;
    unsigned id = 0;
  };
  struct GpuText {
    Ref<Text> source;
    std::string text;
    int fontSize = 0;
    Vec2 size{0.0f};
    TextAnchor alignment = TextAnchor::MiddleCenter;
    unsigned vao = 0, vbo = 0;
    std::size_t capacity = 0;
    int vertexCount = 0;
  };
  struct DrawItem {
    const GpuMesh* mesh = nullptr;
    const Material* material = nullptr;
    Mat4 model{1.0f};
    float distance = 0.0f;
  };
  struct Frame {
    Mat4 viewProjection{1.0f};
    Vec3 cameraPosition{0.0f};
    Vec3 sunDirection{0.0f, -1.0f, 0.0f};
    Vec3 sunColor{0.0f};
    Vec3 ambient{0.2f};
    Vec3 fogColor{0.5f};
    float fogDensity = 0.0f;
  };
  struct SurfaceUniforms {
    int model, normalMatrix, viewProjection, textureScaleOffset, depthBias, color, emission, texture, textureMode,
        lit, sunDirection, sunColor, ambient, cameraPosition, fogDensity, fogColor;
  };

  explicit GlRenderer(Surface& surface) : surface_(surface) {}
  Result<void> init();
  void ensureTarget(int width, int height);
  void drawScene(Engine& engine, Camera& camera);
  void drawSky(const Material& skybox, const Mat4& view, const Mat4& projection);
  void drawItem(const DrawItem& item);
  void drawLines(Scene& scene, const Camera& camera);
  void drawTexts(Scene& scene, const Camera& camera);
  void drawHandMarkers(Scene& scene);
  void drawOverlay(Engine& engine);
  void drawHelp();
  void drawScratch(unsigned mode, const Vertex* vertices, std::size_t count);
  void useMaterial(const Material* material, bool allowLight);
  const GpuMesh* gpuMesh(const std::shared_ptr<Mesh>& mesh);
  unsigned gpuTexture(const std::shared_ptr<Texture>& texture);
  // The view camera's valid lookup strip (uploaded), or null; a strip of the wrong shape is
  // reported once.
  std::shared_ptr<Texture> gradingLookup(Log& log, const Camera* camera);
  Result<void> writeScreenshot(const std::string& path);
  // Where the final image is composed: the surface's own framebuffer, or for a window an
  // offscreen copy kept so that the last frame can still be read after it is presented.
  unsigned composeFramebuffer();
  void purgeExpired();

  Surface& surface_;
  Program surfaceProgram_, skyProgram_, postProgram_;
  SurfaceUniforms u_{};
  struct SkyUniforms {
    int inverseViewProjection, top, horizon, bottom, exponent, sunDirection, sunColor, gradient, textured, halfTexel;
  } sky_{};
  struct PostUniforms {
    int scene, lookup, grade, slices;
  } post_{};
  Font font_;
  unsigned fontTexture_ = 0;
  unsigned emptyVao_ = 0;
  unsigned scratchVao_ = 0, scratchVbo_ = 0;
  std::size_t scratchCapacity_ = 0;
  // The scene image when it is graded: drawn here, then graded into the final image.
  unsigned sceneFramebuffer_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  int targetWidth_ = 0, targetHeight_ = 0;
  unsigned windowCopy_ = 0, windowCopyColor_ = 0, windowCopyDepth_ = 0;
  int copyWidth_ = 0, copyHeight_ = 0;
  const Texture* rejectedLookup_ = nullptr;  // warned about once
  bool drawn_ = false;
  bool rendered_ = false;              // this frame's render ran
  std::shared_ptr<Texture> lookup_;    // this frame's colour-grading strip, if any

  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  std::unordered_map<const Text*, GpuText> texts_;
  std::vector<DrawItem> opaque_, transparent_;
  std::vector<Vertex> scratch_;
  std::vector<std::uint8_t> pixels_;
  std::shared_ptr<Mesh> handMesh_;
  Material handMaterial_;
  Frame frame_;
  Ref<Camera> camera_;
  Ref<Transform> leftHand_, rightHand_;
  bool drawHands_ = false;
  bool handsSearched_ = false;  // in the current scene
  std::string screenshotPath_;
  std::string helpText_;
  Stats stats_;
  std::int64_t framesSincePurge_ = 0;
};

// Writes RGBA rows (from the top) as a PNG; fails when the file cannot be written.
Result<void> writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace fernway::gl
