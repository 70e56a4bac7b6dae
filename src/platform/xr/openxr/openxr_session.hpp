#pragma once
// The headset service's real device: an OpenXR session on the renderer's context (EGL, or GLX
// where the runtime takes no EGL context). It owns
// the instance, the head-mounted system, the session, the stage (or local) space, the action
// set with the controller bindings and one swapchain per eye. The caller drives the frame loop:
// beginFrame before the engine's frame, then for each eye acquireEye / draw / releaseEye, then
// endFrame, which submits one projection layer.

#include <chrono>
#include <cstdint>
#include <memory>
#include <variant>

#include "platform/core/result.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

// The renderer's context, as XR_MNDX_egl_enable takes it.
struct EglBinding {
  void* display = nullptr;
  void* config = nullptr;
  void* context = nullptr;
  void* (*getProcAddress)(const char*) = nullptr;
};

// The renderer's context, as XR_KHR_opengl_enable takes it on Xlib.
struct GlxBinding {
  void* display = nullptr;  // Display*
  void* config = nullptr;   // GLXFBConfig
  unsigned long visualId = 0;
  unsigned long drawable = 0;
  void* context = nullptr;  // GLXContext
};

enum class ContextBinding { Egl, Glx };
// What the user asked for: EGL where the runtime takes it, else GLX (auto), or one of them.
enum class BindingChoice { Auto, Egl, Glx };

// The binding to make the renderer's context for, from the runtime's extensions; fails with one
// line when there is no runtime or it takes none of those asked for.
Result<ContextBinding> chooseContextBinding(BindingChoice choice);

// One eye's image this frame and where it looks from, in tracking space, in our axes.
struct EyeTarget {
  unsigned texture = 0;  // a GL_TEXTURE_2D of the swapchain
  // Its depth image (24-bit depth and stencil) where the runtime takes depth with the colour
  // (XR_KHR_composition_layer_depth); 0 otherwise.
  unsigned depthTexture = 0;
  int width = 0, height = 0;
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  // Tangents of the field of view's edges (left and down are negative).
  float tanLeft = -1.0f, tanRight = 1.0f, tanDown = -1.0f, tanUp = 1.0f;
};

class OpenXrSession {
 public:
  // Fails with one line saying why: no runtime, no headset, no EGL binding, ...
  static Result<std::unique_ptr<OpenXrSession>> create(const std::variant<EglBinding, GlxBinding>& binding,
                                                       float resolutionScale = 1.0f);
  ~OpenXrSession();
  OpenXrSession(const OpenXrSession&) = delete;
  OpenXrSession& operator=(const OpenXrSession&) = delete;

  // The runtime's events, then (while running) wait for and begin a frame and read the input.
  // False once the session is over: the runtime asked to end it, or lost it.
  bool beginFrame();
  // Whether the frame begun should be drawn (the runtime shows it).
  bool shouldRender() const;
  static constexpr int kEyes = 2;
  EyeTarget acquireEye(int eye);
  void releaseEye(int eye);
  // Submits the eyes drawn this frame (nothing when not shouldRender).
  void endFrame();
  // The near and far planes the eyes' depth was drawn with, sent with it.
  void setDepthRange(float nearPlane, float farPlane);
  // Whether the eyes' depth goes to the runtime.
  bool submitsDepth() const;
  // The share of each eye image drawn from the next acquireEye on (0 to 1; the rest stays unused),
  // for dynamic resolution: the runtime shows the drawn part at the whole view's size.
  void setRenderScale(float scale);
  // Whether the runtime skipped a display before the frame just begun: the last frame came late.
  bool missedDisplay() const;
  // How much of the display period the last frame's own work took, from its wait to its end.
  float lastBusyFraction() const;
  // The runtime's display period in seconds (0 before the first frame).
  double displayPeriod() const;
  // The size of each eye's whole image.
  int eyeWidth() const;
  int eyeHeight() const;
  // Seconds from the last frame's predicted display time to this one's: the time the world
  // moves on in this frame (the runtime's display period when no frame was missed); 0 before the
  // first frame is begun.
  double frameInterval() const;

  // Asks the runtime to show this many frames a second (XR_FB_display_refresh_rate). False where
  // it does not offer that or refuses the rate: it keeps its own.
  bool requestFrameRate(float framesPerSecond);

  // What the runtime reported this frame, as the headset service reads it.
  const DeviceState& state() const;
  // A device that hands the service this session's state.
  std::unique_ptr<HeadsetDevice> device();
  // One vibration on a hand's controller; an amplitude of 0 or less stops it.
  void vibrate(bool rightHand, float amplitude, std::int64_t durationNs);

  struct Impl;

 private:
  explicit OpenXrSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace fernway
