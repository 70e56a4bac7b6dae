#pragma once

#include <string_view>

#include "locomotion/comfort_vignette.hpp"
#include "locomotion/rotation.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"

namespace fernway {

class Preferences;

// The settings page's comfort controls: snap or smooth turning, the snap angle and the smooth
// speed (through the rig's VROculusRotate, so the scene's values are the defaults), the comfort
// vignette's strength and still horizon, and reduced motion of the world. Each is read from the
// store when the world starts, applied at once on a change and stored.
class ComfortSettings : public Component {
  FERNWAY_COMPONENT(ComfortSettings)

 public:
  Ref<VROculusRotate> rotation;
  Ref<ComfortVignette> vignette;
  Ref<Toggle> snapToggle;
  Ref<Toggle> smoothToggle;
  Ref<Slider> snapAngleSlider;
  Ref<Text> snapAngleLabel;
  Ref<Slider> smoothSpeedSlider;
  Ref<Text> smoothSpeedLabel;
  Ref<Toggle> vignetteOffToggle;
  Ref<Toggle> vignetteLowToggle;
  Ref<Toggle> vignetteHighToggle;
  Ref<Toggle> horizonToggle;
  Ref<Toggle> reducedMotionToggle;

  static constexpr const char* TURN_MODE_PREF = "turn-mode";
  static constexpr const char* SNAP_ANGLE_PREF = "snap-angle";
  static constexpr const char* SMOOTH_SPEED_PREF = "smooth-turn-speed";
  static constexpr const char* VIGNETTE_PREF = "vignette";
  static constexpr const char* HORIZON_PREF = "vignette-horizon";
  static constexpr const char* REDUCED_MOTION_PREF = "reduced-motion";
  static constexpr float kMinSnapAngle = 15.0f, kMaxSnapAngle = 90.0f;
  static constexpr float kMinSmoothSpeed = 20.0f, kMaxSmoothSpeed = 180.0f;  // degrees per second

  static void describe(Describer<ComfortSettings>& d);

  void OnSnapTurn(bool on);
  void OnSmoothTurn(bool on);
  void OnSnapAngle(float degrees);
  void OnSmoothSpeed(float degreesPerSecond);
  void OnVignetteOff(bool on);
  void OnVignetteLow(bool on);
  void OnVignetteHigh(bool on);
  void OnStillHorizon(bool on);
  void OnReducedMotion(bool on);

  // The smooth turn in degrees per second at the headset's frame rate (the rotation turns per frame).
  float smoothSpeed() const;

  void onStart() override;

 private:
  Preferences& prefs() const;
  float framesPerSecond() const;
  void setSmooth(bool smooth);
  void setSnapAngle(float degrees);
  void setSmoothSpeed(float degreesPerSecond);
  void setStrength(VignetteStrength strength);
  void setReducedMotion(bool on);
  void showLabels();

  eRotationMode snapMode_ = eRotationMode::QuickStick;  // the scene's own snap mode
  bool loading_ = false;                                // the stored values are being shown: nothing is written back
};

}  // namespace fernway
