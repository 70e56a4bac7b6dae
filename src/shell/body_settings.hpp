#pragma once

#include "hands/input_ray.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/math/math.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/world_button.hpp"
#include "platform/xr/camera_rig.hpp"
#include "shell/panels.hpp"
#include "shell/player_manager.hpp"

namespace fernway {

// The body-and-hands page: seated or standing, the standing eye height, one controller or two,
// and the hand that leads; with the pause page's Recentre and Safe spot. Every setting is stored
// under its own key, read when the world starts and applied as soon as its control changes. With
// every setting at its default it leaves the rig, the cores and the pointers as the scene has them.
class BodySettings : public Component {
  FERNWAY_COMPONENT(BodySettings)

 public:
  Ref<FernwayPlayerManager> playerManager;  // its two cores, and the "Movement" hand it keeps
  Ref<CameraRig> cameraRig;
  Ref<KOVA_UI_Pause> pause;
  Ref<UiPointer> pointer;  // the panels' pointer, which starts on the leading hand
  Ref<VRInputRay> ray;     // the world buttons' ray, carried by the leading hand
  Ref<Toggle> seatedToggle;
  Ref<Slider> heightSlider;
  Ref<Text> heightText;
  Ref<Toggle> oneControllerToggle;
  Ref<Toggle> leftHandedToggle;

  static constexpr const char* kSeatedPref = "seated";
  static constexpr const char* kEyeHeightPref = "standing-eye-height";
  static constexpr const char* kOneControllerPref = "one-controller";
  static constexpr const char* kDominantHandPref = "dominant-hand";
  static constexpr float kDefaultEyeHeight = 1.65f;

  static void describe(Describer<BodySettings>& d);

  void OnSeated(bool on);
  void OnStandingHeight(float metres);
  // "Stand up straight and press": the head's height now becomes the standing eye height.
  void Calibrate();
  void OnOneController(bool on);
  void OnLeftHanded(bool on);
  // Puts the cores back on the hands the layout in force names (after the "Movement" toggle moved them).
  void ApplyLayout();
  // Makes the head's heading the rig's forward, keeps the panel in front of it and, seated, takes
  // the seated height again.
  void Recentre();
  // Back to where the world started, facing its forward, behind a short fade; the menu closes.
  void SafeSpot();

  bool seated() const { return seated_; }
  float standingEyeHeight() const { return eyeHeight_; }
  bool oneController() const { return oneController_; }
  bool leftHanded() const { return leftHanded_; }
  // How far the tracking space is raised: seated, from the head's seated height to the standing one.
  float viewLift() const;
  // The controller held in one-controller mode, and the one that leads with two.
  Controller leadingController() const;

  void onStart() override;
  void onFrame() override;

 private:
  bool ready() const;
  void store(const char* key, int value);
  void measureSeatedHeight();
  void applyLift();
  void applyLeadingHand();
  void applyPointerSide();

  bool seated_ = false;
  float eyeHeight_ = kDefaultEyeHeight;
  float seatedHeight_ = 0.0f;
  float appliedLift_ = 0.0f;
  bool oneController_ = false;
  bool leftHanded_ = false;
  bool loading_ = false;
  bool pointerSidePending_ = false;
  Vec3 startPosition_{0.0f};
  Quat startRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace fernway
