/*
 * Draws a frame in two steps. render picks the camera, decides on post-processing and draws the
 * scene into either the scene image or the final framebuffer; afterRender then resolves and grades
 * that image, adds flare, vignette and overlay, takes any screenshot and presents. The steps share
 * post_, camera_ and rendered_, so afterRender must follow render. renderView does both steps at
 * once for one eye into a given framebuffer, through the same drawPasses, and puts the shared
 * frame state back when done.
 */
#include "gl/renderer.hpp"

#include <algorithm>
#include <cmath>

#include "gl/gl_api.hpp"
#include "platform/core/scene.hpp"
#include "platform/xr/camera_rig.hpp"
#include "platform/xr/headset.hpp"

namespace fernway::gl {

namespace {

// At 60 frames a second this is one sweep every ten seconds. A scene load also sweeps and restarts
// the count.
constexpr std::int64_t kPurgeInterval = 600;  // frames between sweeps of GPU copies whose asset died

// Matches parts of the name, because drivers add version and CPU details around it. A null string,
// which glGetString returns on error, counts as hardware.
bool isSoftwareRasteriser(const char* renderer) {
  if (!renderer) return false;
  const std::string name = renderer;
  for (const char* software : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"}) {
    if (name.find(software) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// The unique_ptr owns the renderer before init runs, so a failure halfway destroys whatever was
// already built. A GL context must be current.
Result<std::unique_ptr<GlRenderer>> GlRenderer::create(Surface& surface, const RendererOptions& options) {
  std::unique_ptr<GlRenderer> r(new GlRenderer(surface));
  if (auto ready = r->init(options); !ready) return Failure{ready.error()};
  return r;
}

Result<void> GlRenderer::init(const RendererOptions& options) {
  softwareRasteriser_ = isSoftwareRasteriser(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  if (auto built = shader_.build(); !built) return built;
  if (auto built = sky_.build(); !built) return built;
  if (auto built = shadows_.build(); !built) return built;
  if (auto built = projectors_.build(); !built) return built;
  if (auto built = grading_.build(); !built) return built;
  text_.build(options.fonts, notes_);
  if (auto built = particles_.build(); !built) return built;
  if (auto built = vignette_.build(); !built) return built;
  stream_.create();
  flare_.build();
  return {};
}

// Needs the context still current. The names stay 0 if the window copy was never made, and GL
// ignores deletes of 0.
GlRenderer::~GlRenderer() {
  glDeleteFramebuffers(1, &windowCopy_);
  glDeleteRenderbuffers(1, &windowCopyColor_);
  glDeleteRenderbuffers(1, &windowCopyDepth_);
}

// An active rig's centre-eye camera wins at once, even over a tagged camera met earlier. Otherwise
// the first camera tagged MainCamera is taken, or failing that the first active one: for A
// untagged, B tagged, C tagged the answer is B. Null if there is none.
Camera* GlRenderer::viewCamera(Scene& scene) {
  Camera* first = nullptr;
  for (Component* c : scene.components()) {
    if (auto* rig = dynamic_cast<CameraRig*>(c); rig && rig->isActiveAndEnabled()) {
      const Transform* eye = rig->centerEyeAnchor.get();
      Camera* camera = eye ? eye->object().getComponent<Camera>() : nullptr;
      if (camera && camera->isActiveAndEnabled()) return camera;
    }
    auto* camera = dynamic_cast<Camera*>(c);
    if (!camera || !camera->isActiveAndEnabled()) continue;
    if (!first || (camera->object().compareTag("MainCamera") && !first->object().compareTag("MainCamera"))) {
      first = camera;
    }
  }
  return first;
}

void GlRenderer::sceneLoaded(Engine&, Scene& scene) {
  purgeExpired();
  for (StagedPass& p : passes_) p.pass->sceneLoaded(scene);
}

void GlRenderer::purgeExpired() {
  cache_.purgeExpired();
  text_.purgeExpired();
  vegetation_.purgeExpired();
  framesSincePurge_ = 0;
}

PassContext GlRenderer::context(Engine& engine, const Camera* camera) {
  return {engine, engine.scene(), camera, frame_, surface_.width(), surface_.height(), shader_, cache_, stream_, text_};
}

// Within a stage, passes run in the order they stand in passes_.
void GlRenderer::runPasses(PassStage stage, PassContext& context) {
  for (StagedPass& p : passes_) {
    if (p.stage == stage) p.pass->draw(context);
  }
}

// Reads grading_.active(), so grading_.prepare has to run first in the frame.
GlRenderer::PostSetup GlRenderer::postSetup(Engine& engine, const Camera& camera) {
  const RenderSettings* settings = RenderSettings::find(engine.scene());
  const Headset* headset = engine.findSystem<Headset>();
  PostSetup post;
  post.tone.mapping = settings ? settings->toneMapping : ToneMapping::None;
  const bool mapped = post.tone.mapping != ToneMapping::None;
  const float exposure = settings ? settings->exposure : 1.0f;
  // A NaN, infinite, zero or negative exposure falls back to 1, which leaves brightness unchanged.
  post.tone.exposure = std::isfinite(exposure) && exposure > 0.0f ? exposure : 1.0f;
  AntiAliasing antiAliasing = headset ? headset->antiAliasing() : AntiAliasing::Off;
  // Swaps multisampling for FXAA on a software rasteriser unless multisamplingInSoftware_ allows
  // it. toldOfFxaa_ keeps the notice to one per renderer, as this runs for each frame and each
  // eye.
  if (sampleCount(antiAliasing) > 1 && softwareRasteriser_ && !multisamplingInSoftware_) {
    if (!toldOfFxaa_) {
      const auto* asked = describeEnum(&antiAliasing).find(static_cast<int>(antiAliasing));
      engine.log().info("Anti-aliasing: " + (asked ? asked->first : std::string("multisampling")) +
                        " is drawn as FXAA on this software rasteriser, which would shade every sample");
      toldOfFxaa_ = true;
    }
    antiAliasing = AntiAliasing::FXAA;
  }
  post.format = {mapped, sampleCount(antiAliasing)};
  post.fxaa = antiAliasing == AntiAliasing::FXAA;
  post.softParticles = ParticlePass::wantsDepth(engine.scene(), camera);
  // Without any of these the scene is drawn straight into the final image.
  post.used = grading_.active() || mapped || post.format.samples > 1 || post.fxaa || post.softParticles;
  return post;
}

void GlRenderer::render(Engine& engine) {
  stats_ = {};
  if (++framesSincePurge_ >= kPurgeInterval) purgeExpired();
  const int w = surface_.width(), h = surface_.height();
  // A minimised window can have no area; nothing is drawn, and afterRender makes the same check.
  if (w <= 0 || h <= 0) return;
  Camera* camera = viewCamera(engine.scene());
  camera_ = camera;
  grading_.prepare(engine.log(), camera, cache_);
  post_ = camera ? postSetup(engine, *camera) : PostSetup{};
  if (post_.used) {
    sceneImage_.bind(engine.log(), w, h, post_.format);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, composeFramebuffer());
  }
  glViewport(0, 0, w, h);
  rendered_ = true;
  // Clears to black instead of skipping the frame, so that afterRender still has a picture to put
  // the overlay on.
  if (!camera) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  drawScene(engine, *camera);
}

void GlRenderer::drawScene(Engine& engine, const Camera& camera) {
  Scene& scene = engine.scene();
  frame_.update(scene, camera,
                static_cast<float>(surface_.width()) / static_cast<float>(std::max(surface_.height(), 1)));
  // Takes the camera's frame state, so it follows the update. drawPasses draws into whatever
  // framebuffer and viewport are bound, so this call must leave both as render set them.
  shadows_.render(scene, camera, frame_, cache_, stats_);
  PassContext pass = context(engine, &camera);
  drawPasses(pass, camera, stats_, post_.used ? &sceneImage_ : nullptr, post_.softParticles);
}

// Order matters: opaque geometry fills the depth buffer, the sky takes the uncovered pixels, and
// blended things come last, tested against that depth.
void GlRenderer::drawPasses(PassContext& pass, const Camera& camera, RenderStats& stats, SceneBuffer* buffer,
                            bool softParticles) {
  const Color& bg = camera.backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  // glClear obeys the depth mask, so with writes off the old depth would survive.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  meshes_.collect(pass, stats);
  shader_.beginFrame(frame_);
  glEnable(GL_DEPTH_TEST);
  // Equality must pass: the sky is drawn at depth 1.0, the cleared value.
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // Plants first: the ground under them then fails the depth test instead of being shaded.
  vegetation_.draw(pass, stats);
  stats.drawCalls += meshes_.drawOpaque(pass);
  runPasses(PassStage::Opaque, pass);
  projectors_.draw(pass, stats.projected);
  // The projectors draw with a program of their own, so the surface shader is set up again, as it
  // is after the sky.
  shader_.beginFrame(frame_);
  if (camera.clearFlags == CameraClear::Skybox && frame_.skybox) {
    // After everything opaque, at the far plane: the depth test leaves it only the pixels that
    // nothing covers, instead of shading every pixel and drawing over most of them.
    sky_.draw(*frame_.skybox, frame_, cache_);
    shader_.beginFrame(frame_);
  }

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Blended surfaces are still hidden by opaque ones but write no depth, so they can't cut holes
  // in each other.
  glDepthMask(GL_FALSE);
  stats.drawCalls += meshes_.drawTransparent(pass);
  lines_.draw(pass);
  ui_.draw(pass);
  // Stays 0 without soft particles or an image to copy from, and then no particle fades. The copy
  // holds opaque depth only, as nothing blended has written any.
  unsigned sceneDepth = 0;
  if (softParticles && buffer) {
    glDepthMask(GL_TRUE);
    sceneDepth = buffer->copyDepth();
    glDepthMask(GL_FALSE);
  }
  particles_.draw(pass, sceneDepth);
  stats_.particlesDrawn = particles_.drawn();
  text_.draw(pass);
  glDepthMask(GL_TRUE);
}

void GlRenderer::renderView(Engine& engine, const EyeView& eye, unsigned framebuffer, int width, int height) {
  if (width <= 0 || height <= 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  Camera* camera = viewCamera(engine.scene());
  if (!camera) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  const PostSetup post = postSetup(engine, *camera);
  if (post.used) eyeImage_.bind(engine.log(), width, height, post.format);
  Scene& scene = engine.scene();
  // Everything below overwrites frame_ for this eye. The copy is put back at the end, and the
  // early returns above leave before it changes.
  const FrameState own = frame_;  // its shadow map serves every eye
  shadows_.cover(eye);
  frame_.update(scene, *camera, static_cast<float>(width) / static_cast<float>(height));
  // Replaces the view that update derived from the camera with the eye's own. Near is at least
  // 0.0001 and far at least twice near: near 0.1 with far 0.05 gives far 0.2.
  frame_.aimAt(camera->transform(), eye, std::max(camera->nearClipPlane, 1e-4f),
               std::max(camera->farClipPlane, std::max(camera->nearClipPlane, 1e-4f) * 2.0f));
  PassContext pass{engine, scene, camera, frame_, width, height, shader_, cache_, stream_, text_};
  RenderStats eyeStats;  // the frame's counts are those of its own render
  drawPasses(pass, *camera, eyeStats, post.used ? &eyeImage_ : nullptr, post.softParticles);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  if (post.used) {
    const unsigned image = eyeImage_.resolve();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    grading_.apply(engine.log(), image, width, height, post.tone, post.fxaa, cache_);
  }
  vignette_.draw(pass);
  overlay_.draw(pass);
  frame_ = own;
}

void GlRenderer::afterRender(Engine& engine) {
  const int w = surface_.width(), h = surface_.height();
  if (w <= 0 || h <= 0 || !rendered_) return;
  // Resolved before the target is bound, because composeFramebuffer may change the binding when it
  // resizes its copy.
  const unsigned image = post_.used ? sceneImage_.resolve() : 0;
  const unsigned target = composeFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);

  if (post_.used) grading_.apply(engine.log(), image, w, h, post_.tone, post_.fxaa, cache_);
  PassContext pass = context(engine, camera_.get());
  flare_.draw(pass);
  stats_.flareDrawn = flare_.drawn();
  vignette_.draw(pass);
  stats_.vignetteDrawn = vignette_.drawn();
  overlay_.draw(pass);
  runPasses(PassStage::Screen, pass);
  drawn_ = true;
  // Read before presenting, since a window's back buffer is undefined after a swap. The path is
  // cleared either way, so a failed request isn't retried, and only the first failure is logged.
  if (!screenshotPath_.empty()) {
    if (auto written = writeScreenshot(target, w, h, pixels_, screenshotPath_)) {
      engine.log().info("Screenshot written to " + screenshotPath_);
    } else if (failedScreenshots_++ == 0) {
      firstScreenshotFailure_ = written.error();
      engine.log().error(written.error());
    }
    screenshotPath_.clear();
  }
  // True only when drawing to a window: the finished copy is blitted one to one into it.
  if (target != surface_.framebuffer()) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface_.framebuffer());
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  surface_.present();
}

// Framebuffer 0 is the window, whose contents don't outlast presenting. Composing in an owned copy
// keeps the last picture readable for saveLastFrame; a surface with its own framebuffer is used
// directly.
unsigned GlRenderer::composeFramebuffer() {
  if (surface_.framebuffer() != 0) return surface_.framebuffer();
  const int w = surface_.width(), h = surface_.height();
  if (!windowCopy_) {
    glGenFramebuffers(1, &windowCopy_);
    glGenRenderbuffers(1, &windowCopyColor_);
    glGenRenderbuffers(1, &windowCopyDepth_);
  }
  // Storage is remade only when the size changes. This branch leaves windowCopy_ bound, so callers
  // bind what they need afterwards.
  if (w != copyWidth_ || h != copyHeight_) {
    glBindRenderbuffer(GL_RENDERBUFFER, windowCopyColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, windowCopyDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, windowCopy_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, windowCopyColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, windowCopyDepth_);
    copyWidth_ = w, copyHeight_ = h;
  }
  return windowCopy_;
}

// Needs one completed afterRender, which sets drawn_; before that the framebuffer holds no
// finished picture.
Result<void> GlRenderer::saveLastFrame(const std::string& path) {
  if (!drawn_) return Failure{"No picture to write to " + path + ": no frame has been drawn"};
  return writeScreenshot(composeFramebuffer(), surface_.width(), surface_.height(), pixels_, path);
}

}  // namespace fernway::gl
