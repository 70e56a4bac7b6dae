#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gl/buffers.hpp"
#include "gl/color_grading.hpp"
#include "gl/frame.hpp"
#include "gl/gpu_cache.hpp"
#include "gl/lens_flare.hpp"
#include "gl/lines.hpp"
#include "gl/material_shader.hpp"
#include "gl/meshes.hpp"
#include "gl/overlay.hpp"
#include "gl/particles.hpp"
#include "gl/projectors.hpp"
#include "gl/scene_buffer.hpp"
#include "gl/screenshot.hpp"
#include "gl/shadows.hpp"
#include "gl/sky.hpp"
#include "gl/surface.hpp"
#include "gl/text.hpp"
#include "gl/ui.hpp"
#include "gl/vegetation.hpp"
#include "gl/vignette.hpp"
#include "platform/core/engine.hpp"
#include "platform/render/camera.hpp"

namespace fernway::gl {

struct RendererOptions {
  // Tried in order; the first that can be used draws every text.
  std::vector<std::string> fonts{kShippedFont};
};

// Draws the active scene's render data with OpenGL 3.3 into a surface and presents it. It only
// orders the passes; each kind of render data is drawn by its own unit:
//
//   render       the sun's shadow map (shadows), clear, sky (sky), plants (vegetation), opaque meshes (meshes),
//                the Opaque-stage passes,
//                transparent meshes back to front (meshes), lines (lines), canvas controls
//                and UI pointers (ui), particles (particles), texts (text)
//   afterRender  (after the components' onAfterRender) the full-screen pass of exposure, tone
//                curve and colour grading (color_grading) from the scene's image (scene_buffer)
//                when the frame has one, the sun's lens flare (lens_flare), the comfort vignette (vignette), overlay
//                (overlay), the Screen-stage passes, the screenshot asked for, present
//
// A new kind of scene render data gets a unit of its own here with a draw(PassContext&), called
// at its place in render(): particles and projectors after the lines, blended; skinned or jointed hands with the opaque
// meshes. GPU copies go through GpuCache. Drawing that belongs to a front end rather than to the
// scene (the desktop's hand markers and key map) is a RenderPass given to addPass.
class GlRenderer : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Renderer;
  using Stats = RenderStats;

  // The surface's context must be current. Fails when the shaders cannot be built; without a
  // usable font it draws everything but text (see notes()).
  static Result<std::unique_ptr<GlRenderer>> create(Surface& surface, const RendererOptions& options = {});
  // What went wrong while it was made but does not stop it drawing (a font that cannot be used),
  // for the log.
  const std::vector<std::string>& notes() const { return notes_; }
  ~GlRenderer() override;

  // Written as a PNG after the next frame is drawn; the result is logged (of the failures, the
  // first: the rest are counted).
  void requestScreenshot(std::string path) { screenshotPath_ = std::move(path); }
  // Requested screenshots that could not be written, and why the first could not.
  int failedScreenshots() const { return failedScreenshots_; }
  const std::string& firstScreenshotFailure() const { return firstScreenshotFailure_; }
  // Writes the last frame drawn as a PNG now. Fails when nothing was drawn or the file cannot be
  // written.
  Result<void> saveLastFrame(const std::string& path);

  // Runs `pass` at `stage` of every frame from now on, after the passes added before it.
  template <class P>
  P& addPass(PassStage stage, std::unique_ptr<P> pass) {
    P& added = *pass;
    passes_.push_back({stage, std::move(pass)});
    return added;
  }

  // The camera drawn this frame: the camera on a camera rig's centre-eye anchor, else the first
  // tagged "MainCamera", else the first camera.
  static Camera* viewCamera(Scene& scene);

  // Counts of the last frame, for tests and the benchmark.
  const Stats& stats() const { return stats_; }
  // For comparisons: opaque meshes that share mesh and material drawn instanced (on by default),
  // and the scene's Vegetation drawn at all.
  void setInstancing(bool on) { meshes_.setInstancing(on); }
  void setVegetation(bool on) { vegetation_.enabled = on; }
  // Whether the driver shades in software on the CPU (llvmpipe and its kin): there every sample of a
  // multisampled image is shaded, so multisampling is drawn as FXAA unless asked for as such.
  bool softwareRasteriser() const { return softwareRasteriser_; }
  void setMultisamplingInSoftware(bool on) { multisamplingInSoftware_ = on; }

  // Draws this frame's scene as `eye` sees it into `framebuffer` (width x height): the scene's
  // passes, its tone curve, anti-aliasing and colour grading as in the window, and the overlay
  // (fades) and the comfort vignette; without the lens flare or the Screen-stage passes, which belong to the window.
  // Call within the frame after its render (a Screen-stage pass does), while the overlay's commands are this frame's;
  // the frame's own view is left as it was.
  void renderView(Engine& engine, const EyeView& eye, unsigned framebuffer, int width, int height);

  void render(Engine& engine) override;
  void afterRender(Engine& engine) override;
  void sceneLoaded(Engine& engine, Scene& scene) override;

 private:
  struct StagedPass {
    PassStage stage;
    std::unique_ptr<RenderPass> pass;
  };

  explicit GlRenderer(Surface& surface) : surface_(surface) {}
  Result<void> init(const RendererOptions& options);
  // Whether a view is drawn into a scene image first, and how it is brought to the output.
  struct PostSetup {
    bool used = false;
    SceneBuffer::Format format;
    ColorGradingPass::ToneCurve tone;
    bool fxaa = false;
    bool softParticles = false;
  };
  PassContext context(Engine& engine, const Camera* camera);
  PostSetup postSetup(Engine& engine, const Camera& camera);
  void drawScene(Engine& engine, const Camera& camera);
  // Everything of the scene into the bound framebuffer, with frame_ set for `camera`'s view;
  // `buffer` is that framebuffer's scene image when it is one.
  void drawPasses(PassContext& pass, const Camera& camera, RenderStats& stats, SceneBuffer* buffer, bool softParticles);
  void runPasses(PassStage stage, PassContext& context);
  // Where the final image is composed: the surface's own framebuffer, or for a window an
  // offscreen copy kept so that the last frame can still be read after it is presented.
  unsigned composeFramebuffer();
  void purgeExpired();

  Surface& surface_;
  Stats stats_;
  GpuCache cache_{stats_.uploads};
  MaterialShader shader_;
  StreamBuffer stream_;
  SkyPass sky_;
  ShadowPass shadows_;
  MeshPass meshes_;
  VegetationPass vegetation_;
  ProjectorPass projectors_;
  LinePass lines_;
  UiPass ui_;
  ParticlePass particles_;
  LensFlarePass flare_;
  VignettePass vignette_;
  TextPass text_{stats_.uploads};
  ColorGradingPass grading_;
  SceneBuffer sceneImage_, eyeImage_;  // the window's, the headset's eyes'
  PostSetup post_;                     // of this frame's own view
  OverlayPass overlay_;
  std::vector<StagedPass> passes_;
  std::vector<std::string> notes_;

  FrameState frame_;
  Ref<Camera> camera_;
  unsigned windowCopy_ = 0, windowCopyColor_ = 0, windowCopyDepth_ = 0;
  int copyWidth_ = 0, copyHeight_ = 0;
  bool drawn_ = false;
  bool rendered_ = false;  // this frame's render ran
  bool softwareRasteriser_ = false;
  bool multisamplingInSoftware_ = false;
  bool toldOfFxaa_ = false;
  std::vector<std::uint8_t> pixels_;
  std::string screenshotPath_;
  int failedScreenshots_ = 0;
  std::string firstScreenshotFailure_;
  std::int64_t framesSincePurge_ = 0;
};

}  // namespace fernway::gl
