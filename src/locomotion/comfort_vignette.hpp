#pragma once

#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/render/vignette.hpp"

namespace fernway {

enum class VignetteStrength { Off = 0, Low = 1, High = 2 };
FERNWAY_ENUM(VignetteStrength, Off, Low, High)

// Watches how the player is carried (the body's own moves and the rig's continuous turns) and
// closes the camera's Vignette in with the speed and the turn rate, eased in and out. Teleports
// move the rig without a move and snap turns jump it by more than a continuous turn can in a
// frame, so neither narrows the view; nor does the head, which moves inside the rig.
class ComfortVignette : public Component {
  FERNWAY_COMPONENT(ComfortVignette)

 public:
  VignetteStrength strength = VignetteStrength::Low;
  bool stillHorizon = true;
  Ref<CharacterController> body;
  Ref<Vignette> view;
  float fullSpeed = 3.0f;        // metres per second at which the view is narrowest
  float fullTurnRate = 60.0f;    // degrees per second likewise
  float easeTime = 0.3f;         // seconds from open to narrowest and back
  float lowClearRadius = 0.65f;  // of the view's half, at full narrowing
  float highClearRadius = 0.4f;

  // A turn of more than this in one frame is a snap, which the fader covers.
  static constexpr float kSnapDegrees = 12.0f;

  static void describe(Describer<ComfortVignette>& d);

  // How much the player is being carried, 0 to 1, before easing.
  float motion() const { return motion_; }

  void onStart() override;
  void onFrame() override;
  void onDisable() override;

 private:
  float heading() const;

  float motion_ = 0.0f;
  float level_ = 0.0f;  // eased towards motion_
  float lastHeading_ = 0.0f;
  float stillHeading_ = 0.0f;  // the rig's heading when the motion began
  bool started_ = false;
};

}  // namespace fernway
