#pragma once

#include "locomotion/movement_core.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/ui/controls.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

// One per world: sets the headset's render quality, puts the teleport and strafe cores on the
// hands the stored "Movement" preference names, recentres on a thumbstick click and reports the
// time spent in the world every 15 s and once at its end.
class FernwayPlayerManager : public Component {
  FERNWAY_COMPONENT(FernwayPlayerManager)

 public:
  Ref<Toggle> myToggle;
  Ref<VRMovementOculus> TeleportController;
  Ref<VRMovementOculus> StrafeModule;
  float timeStart = 0.0f;
  float timeStart2 = 0.0f;
  float renderScaleMax = 1.0f;
  FoveationLevel myRenderscale = FoveationLevel::Low;

  static constexpr const char* kMovementPref = "Movement";
  static constexpr float kEventInterval = 15.0f;

  static void describe(Describer<FernwayPlayerManager>& d);

  void LoadHand();
  void ToggleMovement();
  void ShootEvent();

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  void setHands(eControllerType teleport, eControllerType strafe);
};

}  // namespace fernway
