/*
 * Runs the engine on an OpenXR headset. attach builds a small GL surface, a renderer and a session
 * on the surface's context, then makes the session's device the engine's headset. In each frame
 * beginFrame lets the session start the frame and sets the render scale, a render pass calls back
 * to draw both eyes into the session's images, and endFrame closes the frame. The last image of
 * each eye is remembered so that finish can write them as one picture. The engine owns the
 * renderer, while this backend owns the surface and the session.
 */
#include "app/xr_backend.hpp"

#include <EGL/egl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/desktop/eye_views.hpp"
#include "gl/gl_api.hpp"
#include "gl/renderer.hpp"
#include "gl/screenshot.hpp"
#include "gl/surface.hpp"
#include "platform/xr/dynamic_resolution.hpp"
#include "platform/xr/headset.hpp"
#include "platform/xr/openxr/openxr_session.hpp"

namespace fernway {

namespace {

// The renderer's own surface is not shown on a headset; it stays small.
constexpr int kMirrorSize = 64;

// eglGetProcAddress returns a function pointer, while the session's binding takes a lookup that
// returns void*.
void* eglLookup(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

class XrBackend;

// The hook by which the renderer calls back during a frame. The renderer owns the pass, which
// holds only a reference, so the backend must still exist whenever the pass draws.
class EyePass : public gl::RenderPass {
 public:
  explicit EyePass(XrBackend& backend) : backend_(backend) {}
  void draw(gl::PassContext& context) override;

 private:
  XrBackend& backend_;
};

// Members hold each stage of attach; until it has succeeded, the frame methods must not be called,
// as they use session_ unchecked.
class XrBackend : public FrameBackend {
 public:
  XrBackend(std::vector<std::string> fonts, BindingChoice binding, std::string screenshot)
      : fonts_(std::move(fonts)), binding_(binding), screenshot_(std::move(screenshot)) {}
  ~XrBackend() override {
    // The session goes with this backend; the service must not keep asking it.
    if (engine_ && session_) engine_->system<Headset>().setDevice(std::make_unique<SimulatedHeadset>());
  }

  // Each step needs the one before it, and the first failure returns its message. engine_ is set
  // only once the session exists and the renderer is installed, so after an earlier failure the
  // destructor leaves the engine's device alone.
  Result<void> attach(Engine& engine) override {
    auto kind = chooseContextBinding(binding_);
    if (!kind) return Failure{kind.error()};
    // The surface and the session binding must agree on GLX or EGL, since the session uses the
    // very context the surface made.
    const bool glx = kind.value() == ContextBinding::Glx;
    auto surface = gl::HeadlessSurface::create(
        kMirrorSize, kMirrorSize, glx ? gl::HeadlessSurface::Context::Glx : gl::HeadlessSurface::Context::Egl);
    if (!surface) return Failure{"no OpenGL context for the headset (" + surface.error() + ")"};
    surface_ = std::move(surface.value());
    engine.log().info(glx ? "The headset draws through GLX" : "The headset draws through EGL");
    auto renderer = gl::GlRenderer::create(*surface_, {fonts_});
    if (!renderer) return Failure{renderer.error()};
    for (const std::string& note : renderer.value()->notes()) engine.log().warning("Text: " + note);
    Headset& headset = engine.system<Headset>();
    const gl::GlxContext& x = surface_->glx();
    const std::variant<EglBinding, GlxBinding> binding =
        glx ? std::variant<EglBinding, GlxBinding>(GlxBinding{x.display, x.config, x.visualId, x.drawable, x.context})
            : EglBinding{surface_->eglDisplay(), surface_->eglConfig(), surface_->eglContext(), eglLookup};
    auto session = OpenXrSession::create(binding, headset.eyeTextureResolutionScale());
    if (!session) return Failure{session.error()};
    session_ = std::move(session.value());
    if (session_->submitsDepth()) engine.log().info("The eyes' depth goes to the headset with their colour");
    // The engine takes the renderer over; the plain pointer kept here does not own it.
    renderer_ = &engine.install(std::move(renderer.value()));
    engine_ = &engine;
    renderer_->addPass(gl::PassStage::Screen, std::make_unique<EyePass>(*this));
    // From here on the head, hands and buttons come from the session and no longer from the device
    // set before.
    headset.setDevice(session_->device());
    return {};
  }

  bool beginFrame(Engine& engine) override {
    // A scene's target frame rate goes to the runtime when it changes (0: the runtime's own).
    const int rate = engine.system<Headset>().targetFrameRate();
    if (rate != requestedRate_) {
      // Remembered before the request, so a rate that is refused is asked for and logged once, not
      // in every frame.
      requestedRate_ = rate;
      if (rate > 0 && !session_->requestFrameRate(static_cast<float>(rate))) {
        engine.log().info("The headset keeps its own frame rate; " + std::to_string(rate) + " fps was not taken");
      }
    }
    // False is passed on to the driver before any scaling or drawing is prepared.
    if (!session_->beginFrame()) return false;
    // A frame that will not be drawn leaves the resolution control untouched, so it does not count
    // in its statistics.
    if (session_->shouldRender()) {
      const Headset& headset = engine.system<Headset>();
      resolution_.setEnabled(headset.dynamicResolution());
      resolution_.setLimit(headset.maxRenderScale());
      // The switch and the limit are set first so that this frame's decision follows them, and the
      // resulting scale is handed over before any eye is drawn.
      resolution_.frame(session_->missedDisplay(), session_->lastBusyFraction());
      session_->setRenderScale(resolution_.scale());
    }
    return true;
  }

  void endFrame(Engine&) override { session_->endFrame(); }

  // Inside the frame's afterRender, while everything the overlay names still exists.
  void drawEyes(Engine& engine) {
    // No eye image is acquired in a frame that will not be shown, so lastDrawn_ keeps the images
    // of the last drawn one.
    if (!session_->shouldRender()) return;
    const DeviceState& state = session_->state();
    // The planes the renderer draws the eyes' depth with.
    if (const Camera* camera = gl::GlRenderer::viewCamera(engine.scene())) {
      const auto [nearPlane, farPlane] = gl::GlRenderer::clipPlanes(*camera);
      session_->setDepthRange(nearPlane, farPlane);
    }
    for (int eye = 0; eye < OpenXrSession::kEyes; ++eye) {
      // Each acquire is paired with the release at the end of the loop body; the target's texture
      // is drawn to only between the two.
      const EyeTarget target = session_->acquireEye(eye);
      // The renderer places the eye on the view camera, which the rig put at the head.
      const gl::EyeView view = eyeFromHead(
          state.headPosition, state.headRotation,
          {target.position, target.rotation, target.tanLeft, target.tanRight, target.tanDown, target.tanUp});
      eyes_.draw(*renderer_, engine, view, target.texture, target.width, target.height, target.depthTexture);
      lastDrawn_[static_cast<std::size_t>(eye)] = target;
      session_->releaseEye(eye);
    }
    // Waits until the GPU has finished both eyes before the frame goes on to endFrame.
    gl::glFinish();
  }

  // Both eyes' last images side by side, left first.
  Result<void> finish(Engine& engine) override {
    if (screenshot_.empty()) return {};
    std::array<std::vector<std::uint8_t>, OpenXrSession::kEyes> images;
    const int height = lastDrawn_[0].height;
    for (std::size_t eye = 0; eye < images.size(); ++eye) {
      const EyeTarget& drawn = lastDrawn_[eye];
      // A texture of 0 means that this eye was never drawn. The framebuffer is the one eyes_
      // already used for that texture.
      const unsigned framebuffer = drawn.texture ? eyes_.framebufferOf(drawn.texture) : 0;
      // The rows are joined one to one, so both images must have the same height; the widths may
      // differ.
      if (!framebuffer || drawn.height != height) {
        const std::string why = "No picture to write to " + screenshot_ + ": the headset showed no frame";
        engine.log().error(why);
        return Failure{why};
      }
      gl::Surface::readFramebuffer(framebuffer, drawn.width, drawn.height, images[eye]);
    }
    const int width = lastDrawn_[0].width + lastDrawn_[1].width;
    // Four bytes per pixel. With two eyes 1000 pixels wide, a joined row is 8000 bytes and the
    // right eye begins at byte 4000.
    std::vector<std::uint8_t> both(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
      auto* row = both.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
      for (std::size_t eye = 0; eye < images.size(); ++eye) {
        const auto rowBytes = static_cast<std::size_t>(lastDrawn_[eye].width) * 4;
        std::copy_n(images[eye].data() + static_cast<std::size_t>(y) * rowBytes, rowBytes, row);
        // Moves on by this eye's own width, to where the next eye's part of the row starts.
        row += rowBytes;
      }
    }
    if (auto written = gl::writePng(screenshot_, width, height, both); !written) {
      engine.log().error(written.error());
      return written;
    }
    engine.log().info("Screenshot written to " + screenshot_);
    return {};
  }

  // A person wears it; the runtime paces the frames (xrWaitFrame blocks until the next is due).
  bool realTime() const override { return true; }
  // Tells the driver that waiting happens in beginFrame, so it need not add a wait of its own.
  bool pacesFrames() const override { return true; }
  double frameInterval() const override { return session_->frameInterval(); }
  std::vector<std::string> stats() const override {
    const float scale = resolution_.scale();
    // The size in brackets is the part really drawn: an eye image 2000 pixels wide at scale 0.80
    // is drawn 1600 wide.
    return {fmt::format(
        "headset: display period {:.1f} ms, {} of {} frames late, eye images {}x{} drawn at {:.2f} "
        "({}x{}), dynamic resolution {}",
        session_->displayPeriod() * 1000.0, resolution_.lateFrames(), resolution_.frames(), session_->eyeWidth(),
        session_->eyeHeight(), scale, static_cast<int>(std::lround(static_cast<float>(session_->eyeWidth()) * scale)),
        static_cast<int>(std::lround(static_cast<float>(session_->eyeHeight()) * scale)),
        resolution_.enabled() ? "on" : "off")};
  }

 private:
  std::vector<std::string> fonts_;
  BindingChoice binding_;
  std::string screenshot_;
  // Starts with empty targets, by which finish recognises a run that showed no frame.
  std::array<EyeTarget, OpenXrSession::kEyes> lastDrawn_{};
  // Members are destroyed from the last to the first, so this must stay above session_ and eyes_,
  // which both depend on its context.
  std::unique_ptr<gl::HeadlessSurface> surface_;
  std::unique_ptr<OpenXrSession> session_;
  gl::GlRenderer* renderer_ = nullptr;
  Engine* engine_ = nullptr;
  // Starts at 0, so a scene without a target rate sends no request.
  int requestedRate_ = 0;
  DynamicResolution resolution_;
  EyeRenderer eyes_;  // before the surface goes: its framebuffers are deleted in its context
};

// Defined down here because it calls into XrBackend, which is only declared where EyePass is.
void EyePass::draw(gl::PassContext& context) { backend_.drawEyes(context.engine); }

}  // namespace

std::unique_ptr<FrameBackend> makeXrBackend(std::vector<std::string> fonts, BindingChoice binding,
                                            std::string screenshot) {
  return std::make_unique<XrBackend>(std::move(fonts), binding, std::move(screenshot));
}

}  // namespace fernway
