/*
 * Applies the comfort choices to the rig's rotation, its vignette and the world's motion scale. At
 * start the stored values go through the private setters, then the controls are set from the
 * resulting state with loading_ on, so that their notifications are ignored. After that each
 * handler calls the same setter and stores the choice. The smooth turn is shown and stored in
 * degrees a second but held by the rotation in degrees a frame, and the conversion uses the
 * headset's frame rate.
 */
#include "shell/comfort_settings.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/core/world_motion.hpp"
#include "platform/services/preferences.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

namespace {

// The frame rate the rotation's per-frame speed is reckoned at when the headset names none.
constexpr float kReferenceFrameRate = 72.0f;

// Any mode other than SlowStick and None counts as a snap mode, so the scene may use whichever
// kind it likes.
bool isSnapMode(eRotationMode mode) { return mode != eRotationMode::SlowStick && mode != eRotationMode::None; }

const char* strengthName(VignetteStrength s) {
  switch (s) {
    case VignetteStrength::Off: return "off";
    case VignetteStrength::High: return "high";
    case VignetteStrength::Low: break;
  }
  return "low";
}

// The reverse of strengthName. The match is exact, and unknown text falls back to low, as it does
// there.
VignetteStrength strengthNamed(std::string_view name) {
  if (name == "off") return VignetteStrength::Off;
  if (name == "high") return VignetteStrength::High;
  return VignetteStrength::Low;
}

// Setting a toggle may notify its handler, so onStart calls this only while loading_ is on.
void show(const Ref<Toggle>& toggle, bool on) {
  if (toggle) toggle->setIsOn(on);
}

}  // namespace

void ComfortSettings::describe(Describer<ComfortSettings>& d) {
  d.summary("The comfort page: turning, the comfort vignette and reduced motion, stored and applied at once");
  d.field("rotation", &ComfortSettings::rotation)
      .doc("the rig's VROculusRotate: its mode, rotateDegrees and slowRotateSpeed are the scene's defaults")
      .field("vignette", &ComfortSettings::vignette)
      .doc("the rig's ComfortVignette")
      .field("snapToggle", &ComfortSettings::snapToggle)
      .doc("on: snap turns (the scene's own snap mode); the stored \"turn-mode\" \"snap\"")
      .field("smoothToggle", &ComfortSettings::smoothToggle)
      .doc("on: a smooth turn from the stick (SlowStick); \"turn-mode\" \"smooth\"")
      .field("snapAngleSlider", &ComfortSettings::snapAngleSlider)
      .doc("the snap angle, 15 to 90 degrees; the stored \"snap-angle\"")
      .field("snapAngleLabel", &ComfortSettings::snapAngleLabel)
      .doc("the text that names the snap angle")
      .field("smoothSpeedSlider", &ComfortSettings::smoothSpeedSlider)
      .doc("the smooth turn's speed, 20 to 180 degrees a second; the stored \"smooth-turn-speed\"")
      .field("smoothSpeedLabel", &ComfortSettings::smoothSpeedLabel)
      .doc("the text that names the smooth speed")
      .field("vignetteOffToggle", &ComfortSettings::vignetteOffToggle)
      .doc("one of the three exclusive toggles of the stored \"vignette\": off")
      .field("vignetteLowToggle", &ComfortSettings::vignetteLowToggle)
      .doc("\"vignette\" low (the default)")
      .field("vignetteHighToggle", &ComfortSettings::vignetteHighToggle)
      .doc("\"vignette\" high")
      .field("horizonToggle", &ComfortSettings::horizonToggle)
      .doc("the still horizon in the vignette's edge; the stored \"vignette-horizon\" (on when none)")
      .field("reducedMotionToggle", &ComfortSettings::reducedMotionToggle)
      .doc("calms the world's own motion; the stored \"reduced-motion\" (off when none)")
      .method("OnSnapTurn", &ComfortSettings::OnSnapTurn)
      .method("OnSmoothTurn", &ComfortSettings::OnSmoothTurn)
      .method("OnSnapAngle", &ComfortSettings::OnSnapAngle)
      .method("OnSmoothSpeed", &ComfortSettings::OnSmoothSpeed)
      .method("OnVignetteOff", &ComfortSettings::OnVignetteOff)
      .method("OnVignetteLow", &ComfortSettings::OnVignetteLow)
      .method("OnVignetteHigh", &ComfortSettings::OnVignetteHigh)
      .method("OnStillHorizon", &ComfortSettings::OnStillHorizon)
      .method("OnReducedMotion", &ComfortSettings::OnReducedMotion);
}

Preferences& ComfortSettings::prefs() const { return engine().system<Preferences>(); }

// A missing headset and a rate of 0 or less both lead to the reference rate, so the result is
// above 0 and can be divided by.
float ComfortSettings::framesPerSecond() const {
  const Headset* headset = engine().findSystem<Headset>();
  const int rate = headset ? headset->targetFrameRate() : 0;
  return rate > 0 ? static_cast<float>(rate) : kReferenceFrameRate;
}

// The inverse of setSmoothSpeed: 1.25 degrees a frame at 72 frames a second is 90 degrees a
// second. Without a rotation it is 0.
float ComfortSettings::smoothSpeed() const { return rotation ? rotation->slowRotateSpeed * framesPerSecond() : 0.0f; }

void ComfortSettings::onStart() {
  Preferences& p = prefs();
  // Remembered before a stored "smooth" can replace the mode; otherwise a later switch to snap
  // could not return to the scene's own kind of snap turn.
  if (rotation && isSnapMode(rotation->RotationMode)) snapMode_ = rotation->RotationMode;

  // A stored value replaces the scene's; without one the scene's own stays exactly as it is.
  const std::string mode = p.getString(TURN_MODE_PREF);
  // Any other text leaves the scene's mode as it is.
  if (mode == "smooth" || mode == "snap") setSmooth(mode == "smooth");
  // The setters are used here, not the handlers, so a stored value outside the range is clamped
  // for use while the store keeps what it had.
  if (p.hasKey(SNAP_ANGLE_PREF)) setSnapAngle(p.getFloat(SNAP_ANGLE_PREF, rotation ? rotation->rotateDegrees : 45.0f));
  if (p.hasKey(SMOOTH_SPEED_PREF)) setSmoothSpeed(p.getFloat(SMOOTH_SPEED_PREF, smoothSpeed()));
  // Unlike the turning values, the strength is set even when nothing is stored, so low then
  // replaces the scene's own strength.
  setStrength(strengthNamed(p.getString(VIGNETTE_PREF, "low")));
  if (vignette) vignette->stillHorizon = p.getInt(HORIZON_PREF, 1) != 0;
  setReducedMotion(p.getInt(REDUCED_MOTION_PREF, 0) != 0);

  // Turning on one of a set of exclusive toggles can notify several handlers. Without this flag,
  // showing the state could store choices the player never made.
  loading_ = true;
  // The controls are set from what the rotation and the vignette now hold, not from the store, so
  // they show clamped values and the scene's defaults. Every mode but SlowStick shows as snap.
  const bool smooth = rotation && rotation->RotationMode == eRotationMode::SlowStick;
  show(snapToggle, !smooth);
  show(smoothToggle, smooth);
  if (snapAngleSlider && rotation) snapAngleSlider->setValue(rotation->rotateDegrees);
  if (smoothSpeedSlider) smoothSpeedSlider->setValue(smoothSpeed());
  const VignetteStrength strength = vignette ? vignette->strength : VignetteStrength::Low;
  show(vignetteOffToggle, strength == VignetteStrength::Off);
  show(vignetteLowToggle, strength == VignetteStrength::Low);
  show(vignetteHighToggle, strength == VignetteStrength::High);
  show(horizonToggle, !vignette || vignette->stillHorizon);
  // Read back from the motion scale in force, so the toggle shows what the world is really doing.
  show(reducedMotionToggle, worldMotionScale(engine()) < 1.0f);
  loading_ = false;
  // The slider handlers return early while loading, before they reach their labels, so the labels
  // are written here.
  showLabels();
}

// Asking for snap while a snap mode is already set changes nothing. From SlowStick or None it goes
// back to the remembered mode.
void ComfortSettings::setSmooth(bool smooth) {
  if (!rotation) return;
  if (smooth) {
    rotation->RotationMode = eRotationMode::SlowStick;
  } else if (!isSnapMode(rotation->RotationMode)) {
    rotation->RotationMode = snapMode_;
  }
}

// NaN and infinity are refused and the previous angle stays; finite values are clamped, so 100
// becomes 90.
void ComfortSettings::setSnapAngle(float degrees) {
  if (!rotation || !std::isfinite(degrees)) return;
  rotation->rotateDegrees = std::clamp(degrees, kMinSnapAngle, kMaxSnapAngle);
}

void ComfortSettings::setSmoothSpeed(float degreesPerSecond) {
  if (!rotation || !std::isfinite(degreesPerSecond)) return;
  // Turned into a step for one frame at the rate in force now: 90 degrees a second is 1.25 a frame
  // at 72 frames a second, and 1 at 90. Clamping comes before the division because the limits are
  // in degrees a second.
  rotation->slowRotateSpeed = std::clamp(degreesPerSecond, kMinSmoothSpeed, kMaxSmoothSpeed) / framesPerSecond();
}

void ComfortSettings::setStrength(VignetteStrength strength) {
  if (vignette) vignette->strength = strength;
}

// Without a WorldMotion system there is nothing to calm and the call has no effect.
void ComfortSettings::setReducedMotion(bool on) {
  if (WorldMotion* motion = engine().findSystem<WorldMotion>()) motion->setScale(on ? WorldMotion::kReduced : 1.0f);
}

void ComfortSettings::showLabels() {
  if (snapAngleLabel && rotation)
    snapAngleLabel->text = fmt::format("Snap angle {:.0f}\u00b0", rotation->rotateDegrees);
  if (smoothSpeedLabel) smoothSpeedLabel->text = fmt::format("Smooth speed {:.0f}\u00b0/s", smoothSpeed());
}

// The notification for being switched off is ignored, because the smooth toggle's own switching on
// carries the change. OnSmoothTurn and the three vignette handlers work the same way.
void ComfortSettings::OnSnapTurn(bool on) {
  if (!on || loading_) return;
  setSmooth(false);
  prefs().setString(TURN_MODE_PREF, "snap");
}

void ComfortSettings::OnSmoothTurn(bool on) {
  if (!on || loading_) return;
  setSmooth(true);
  prefs().setString(TURN_MODE_PREF, "smooth");
}

void ComfortSettings::OnSnapAngle(float degrees) {
  if (loading_ || !std::isfinite(degrees)) return;
  setSnapAngle(degrees);
  // The angle is read back after clamping, so the store holds the value in use. Without a rotation
  // nothing was set and nothing is stored.
  if (rotation) prefs().setFloat(SNAP_ANGLE_PREF, rotation->rotateDegrees);
  showLabels();
}

void ComfortSettings::OnSmoothSpeed(float degreesPerSecond) {
  if (loading_ || !std::isfinite(degreesPerSecond)) return;
  setSmoothSpeed(degreesPerSecond);
  // Stored in degrees a second, not as the rotation's step a frame, so the choice means the same
  // speed on a headset with another frame rate. It is clamped again here because the setter keeps
  // only the divided value.
  prefs().setFloat(SMOOTH_SPEED_PREF, std::clamp(degreesPerSecond, kMinSmoothSpeed, kMaxSmoothSpeed));
  showLabels();
}

void ComfortSettings::OnVignetteOff(bool on) {
  if (!on || loading_) return;
  setStrength(VignetteStrength::Off);
  // The text comes from strengthName, so strengthNamed reads back the same strength at the next
  // start.
  prefs().setString(VIGNETTE_PREF, strengthName(VignetteStrength::Off));
}

void ComfortSettings::OnVignetteLow(bool on) {
  if (!on || loading_) return;
  setStrength(VignetteStrength::Low);
  prefs().setString(VIGNETTE_PREF, strengthName(VignetteStrength::Low));
}

void ComfortSettings::OnVignetteHigh(bool on) {
  if (!on || loading_) return;
  setStrength(VignetteStrength::High);
  prefs().setString(VIGNETTE_PREF, strengthName(VignetteStrength::High));
}

// A single switch and not one of a set, so both on and off are acted on and stored. The choice is
// stored even when there is no vignette to show it.
void ComfortSettings::OnStillHorizon(bool on) {
  if (loading_) return;
  if (vignette) vignette->stillHorizon = on;
  prefs().setInt(HORIZON_PREF, on ? 1 : 0);
}

// Both states count here too: off brings the motion scale back to 1.
void ComfortSettings::OnReducedMotion(bool on) {
  if (loading_) return;
  setReducedMotion(on);
  prefs().setInt(REDUCED_MOTION_PREF, on ? 1 : 0);
}

}  // namespace fernway
