#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/event.hpp"
#include "platform/xr/controller.hpp"
#include "platform/xr/haptics.hpp"
#include "platform/xr/input_names.hpp"
#include "platform/xr/tracked_hand.hpp"

namespace fernway {

class CameraRig;

// Lower resolution towards the edges of each eye's image.
enum class FoveationLevel { Off = 0, Low = 1, Medium = 2, High = 3 };
FERNWAY_ENUM(FoveationLevel, Off, Low, Medium, High)

// Smoothing of the edges in each image: multisampling with 2, 4 or 8 samples per pixel, or FXAA
// (edges found in the finished image and blurred along their length: cheaper to draw, softer).
enum class AntiAliasing { Off = 0, MSAA2x = 1, MSAA4x = 2, MSAA8x = 3, FXAA = 4 };
FERNWAY_ENUM(AntiAliasing, Off, MSAA2x, MSAA4x, MSAA8x, FXAA)
// Samples per pixel: 1 when off or with FXAA.
int sampleCount(AntiAliasing level);

// What a device reports of one controller in one frame.
struct ControllerState {
  std::uint32_t buttons = 0;        // digital buttons held (analog and flick buttons are derived)
  std::array<float, 4> axis1D{};    // by Axis1D
  std::array<Vec2, 3> axis2D{};     // by Axis2D
  std::array<bool, 4> nearTouch{};  // by NearTouch
  Vec3 position{0.0f};              // tracking-space pose of a hand controller
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

inline constexpr std::size_t kControllerSlots = 6;  // LeftTouch ... Gamepad

struct DeviceState {
  std::uint32_t connected = 0;  // Controller mask
  std::array<ControllerState, kControllerSlots> controllers{};
  Vec3 headPosition{0.0f};
  Quat headRotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool inputFocus = true;
  // Hands tracked without controllers (left, right); a tracked one also drives its touch slot.
  std::array<TrackedHand, 2> hands{};
};

// Where headset input comes from.
class HeadsetDevice {
 public:
  virtual ~HeadsetDevice() = default;
  virtual void poll(DeviceState& state) = 0;
  // This frame's haptic samples for one hand's controller (8-bit amplitudes, 320 a second),
  // played from now on; none stops it. A device without vibration ignores them.
  virtual void vibrate(Controller hand, std::span<const std::uint8_t> samples) {
    (void)hand;
    (void)samples;
  }
};

// The default device: tests, scripts and the desktop app set its state. Values that are not
// finite read as zero.
class SimulatedHeadset : public HeadsetDevice {
 public:
  SimulatedHeadset();
  void setConnected(Controller mask);
  void setButton(Controller controller, Button button, bool held);
  void setAxis(Controller controller, Axis1D axis, float value);
  void setAxis(Controller controller, Axis2D axis, Vec2 value);
  void setNearTouch(Controller controller, NearTouch sensor, bool touching);
  void setHeadPose(const Vec3& position, const Quat& rotation);
  void setHandPose(Controller hand, const Vec3& position, const Quat& rotation);
  void setInputFocus(bool focus) { state_.inputFocus = focus; }
  // A hand tracked without a controller (or, untracked, no longer), as a runtime reports it.
  void setTrackedHand(bool left, const TrackedHand& hand) { state_.hands[left ? 0 : 1] = hand; }
  // Releases every button and centres every axis.
  void releaseAll();
  const DeviceState& state() const { return state_; }

  void poll(DeviceState& state) override { state = state_; }

  // What the haptics channels played, sample by sample, with the frame each sample played in
  // (the engine's frame count). Kept from the start, unless recording is turned off.
  struct PlayedHaptics {
    std::uint64_t frame = 0;
    bool left = false;
    std::uint8_t value = 0;
  };
  void setHapticsRecording(bool on) { recordHaptics_ = on; }
  void recordHaptics(std::uint64_t frame, bool left, std::span<const std::uint8_t> samples);
  const std::vector<PlayedHaptics>& playedHaptics() const { return played_; }
  // The samples one hand's channel played, in order; in one frame only when `frame` is given.
  std::vector<std::uint8_t> played(bool left) const;
  std::vector<std::uint8_t> played(bool left, std::uint64_t frame) const;
  void clearPlayedHaptics() { played_.clear(); }

 private:
  DeviceState state_;
  std::vector<PlayedHaptics> played_;
  bool recordHaptics_ = true;
};

// The headset service: per controller, buttons that went down or up this frame or are held,
// analog values and near-touch, latched once per frame in the input phase; the camera rigs,
// posed in the same phase; recentring; render settings; input-focus notifications.
class Headset : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Headset;

  // A trigger counts as a held button from this value on, and until it falls below the release.
  static constexpr float kTriggerPress = 0.25f;
  static constexpr float kTriggerRelease = 0.15f;
  // A stick or touchpad flick presses Up/Down/Left/Right past this deflection.
  static constexpr float kFlickPress = 0.5f;
  static constexpr float kFlickRelease = 0.35f;

  Headset();

  // The simulated device, which is the default one; throws once another device replaced it.
  SimulatedHeadset& simulated();
  void setDevice(std::unique_ptr<HeadsetDevice> device);

  bool getDown(Button button, Controller controller = Controller::Active) const;
  bool getUp(Button button, Controller controller = Controller::Active) const;
  bool get(Button button, Controller controller = Controller::Active) const;
  float axis(Axis1D axis, Controller controller = Controller::Active) const;
  Vec2 axis(Axis2D axis, Controller controller = Controller::Active) const;
  bool nearTouch(NearTouch sensor, Controller controller = Controller::Active) const;

  Controller connectedControllers() const { return static_cast<Controller>(current_.connected); }
  // Both touch controllers when either is connected, else the one-touchpad controller, remote
  // or gamepad, whichever is connected first.
  Controller activeController() const;
  const DeviceState& state() const { return current_; }

  // Recentring makes the current head yaw the tracking space's forward (a yaw about its
  // origin). The service's pose recentre and the engine's tracking recentre do the same to
  // the view and are counted apart, so callers can tell which was asked for.
  void recenterPose();
  void recenterTracking();
  int poseRecenterCount() const { return poseRecenters_; }
  int trackingRecenterCount() const { return trackingRecenters_; }
  // Degrees of head yaw taken out by the last recentre.
  float recenterYaw() const { return recenterYaw_; }

  // The tracking space: stationary (the origin at the head's start) or room scale (the origin
  // on the floor). A device without room-scale tracking refuses it (false) and stays stationary;
  // the simulated one has none unless told.
  bool requestRoomScale();
  void requestStationary() { roomScale_ = false; }
  bool roomScale() const { return roomScale_; }
  void setRoomScaleSupported(bool supported) { roomScaleSupported_ = supported; }

  // Render settings. They belong to the service, so they outlast the scene that set them.
  // A scale that is not a positive finite number is refused (false) and the old one kept.
  float eyeTextureResolutionScale() const { return eyeTextureScale_; }
  bool setEyeTextureResolutionScale(float scale);
  float maxRenderScale() const { return maxRenderScale_; }
  bool setMaxRenderScale(float scale);
  FoveationLevel foveationLevel() const { return foveation_; }
  // A level outside Off..High is clamped into it.
  void setFoveationLevel(FoveationLevel level);
  // Off unless a scene asks; a level outside Off..FXAA is clamped into it.
  AntiAliasing antiAliasing() const { return antiAliasing_; }
  void setAntiAliasing(AntiAliasing level);
  // On a headset, eye images drawn smaller while frames come late (between half and the maximum
  // render scale) and larger again when they have headroom. On unless turned off.
  bool dynamicResolution() const { return dynamicResolution_; }
  void setDynamicResolution(bool on) { dynamicResolution_ = on; }
  // 0 or less: the platform's default rate.
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int framesPerSecond) { targetFrameRate_ = framesPerSecond; }

  // Raised in the input phase when the device's input focus changes (a system menu opened over
  // the app takes it). Listeners subscribe with (owner, method) and unsubscribe when disabled.
  bool hasInputFocus() const { return current_.inputFocus; }
  Callbacks<> inputFocusLost;
  Callbacks<> inputFocusAcquired;

  // The vibration of the left or right hand controller (see HapticsChannel). Clips played during
  // a frame start playing in that frame; the channels advance after rendering.
  HapticsChannel& haptics(bool left) { return left ? hapticsLeft_ : hapticsRight_; }
  const HapticsChannel& haptics(bool left) const { return left ? hapticsLeft_ : hapticsRight_; }
  // Builds a haptic clip from an audio clip (see hapticsClipFromAudio).
  HapticsClip makeHapticsClip(const AudioClip& clip) const { return hapticsClipFromAudio(clip); }

  // How the user works each controller's inputs, for help texts.
  InputNames& inputNames() { return inputNames_; }
  const InputNames& inputNames() const { return inputNames_; }

  // Camera rigs register while enabled; each is posed every input phase and on recentring.
  void addRig(CameraRig& rig);
  void removeRig(const CameraRig& rig);
  void poseRig(CameraRig& rig) const;
  // The first enabled rig, or null.
  CameraRig* firstRig() const;

  void input(Engine& engine) override;
  void afterRender(Engine& engine) override;

 private:
  InputNames inputNames_;
  // Controllers a query names, as slots.
  std::uint32_t resolve(Controller controller) const;
  // True when `test(held, heldLastFrame, state)` holds for any controller the query names.
  template <class Test>
  bool anySlot(Controller controller, Test test) const;
  static std::uint32_t derive(const ControllerState& state, std::uint32_t previouslyHeld);
  // What a device reported, with values that are not finite replaced (axes by 0, poses by the
  // last good ones).
  void sanitize(DeviceState& polled) const;
  void recenter();
  void poseRigs();

  SimulatedHeadset* simulated_;
  std::unique_ptr<HeadsetDevice> device_;
  DeviceState current_;
  std::array<std::uint32_t, kControllerSlots> held_{};
  std::array<std::uint32_t, kControllerSlots> previous_{};

  Quat recenterRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float recenterYaw_ = 0.0f;
  bool roomScaleSupported_ = false;
  bool roomScale_ = false;
  int poseRecenters_ = 0;
  int trackingRecenters_ = 0;
  float eyeTextureScale_ = 1.0f;
  float maxRenderScale_ = 1.0f;
  bool dynamicResolution_ = true;
  FoveationLevel foveation_ = FoveationLevel::Off;
  AntiAliasing antiAliasing_ = AntiAliasing::Off;
  int targetFrameRate_ = 0;
  std::vector<Ref<CameraRig>> rigs_;
  HapticsChannel hapticsLeft_;
  HapticsChannel hapticsRight_;
};

}  // namespace fernway
