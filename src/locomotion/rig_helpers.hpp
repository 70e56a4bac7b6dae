#pragma once

#include "locomotion/movement_core.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

// Swaps the rig between a free-movement set-up and a teleport set-up at the press of a button.
class KOVA_LocomotionSwitch : public Component {
  FERNWAY_COMPONENT(KOVA_LocomotionSwitch)

 public:
  Button toggleButton = Button::None;
  Ref<SceneObject> MovementFree;
  Ref<SceneObject> MovementTeleport;

  static void describe(Describer<KOVA_LocomotionSwitch>& d);

  void locomotionSwitch();
  void onFrame() override;
};

// Shows a teleport help object and a pointer when the scene starts with teleporting on.
class KOVA_TeleportCheckerMessage : public Component {
  FERNWAY_COMPONENT(KOVA_TeleportCheckerMessage)

 public:
  Ref<SceneObject> MovementTeleport;
  Ref<Transform> teleportHelp;
  Ref<SceneObject> pointer;

  static void describe(Describer<KOVA_TeleportCheckerMessage>& d);

  void TeleportMessage();
  void TeleportMessageOff();
  void onStart() override;
};

enum class TrackingSpace { Stationary = 0, RoomScale = 1 };
FERNWAY_ENUM(TrackingSpace, Stationary, RoomScale)

// Sets the tracking space and lifts the camera container to a standing eye height.
class SetCorrectCameraHeight : public Component {
  FERNWAY_COMPONENT(SetCorrectCameraHeight)

 public:
  static void describe(Describer<SetCorrectCameraHeight>& d);

  void SetCameraHeight();
  void onCreate() override;
  void onStart() override;

  TrackingSpace m_TrackingSpace = TrackingSpace::Stationary;
  float m_StationaryCameraYOffset = 1.36144f;
  Ref<SceneObject> m_CameraFloorOffsetObject;
};

// Developer keys: Escape quits, Space recentres, R reloads the scene.
class EscapeAndRecenter : public Component {
  FERNWAY_COMPONENT(EscapeAndRecenter)

 public:
  static void describe(Describer<EscapeAndRecenter>& d);

  void MakeRecenter();
  void onFrame() override;
};

// Puts the rig it sits on back where it started.
class PlayerRespawnManager : public Component {
  FERNWAY_COMPONENT(PlayerRespawnManager)

 public:
  Vec3 respawnArea{0.0f};

  static void describe(Describer<PlayerRespawnManager>& d);

  void RespawnNow();
  void onStart() override;
};

// A volume that sends the player back to the start.
class PlayerKillZones : public Component {
  FERNWAY_COMPONENT(PlayerKillZones)

 public:
  static void describe(Describer<PlayerKillZones>& d) {
    d.summary(
        "A trigger volume that puts the player back at the start: an object tagged \"Player\" entering it calls "
        "the scene's PlayerRespawnManager");
  }

  void onTriggerEnter(Collider& other) override;
};

// Bobs its object up and down, and may spin it.
class MovementSFX : public Component {
  FERNWAY_COMPONENT(MovementSFX)

 public:
  float amount = 3.0f;
  float timeScale = 5.0f;
  float rotateSpeed = 0.0f;
  bool ShouldRotate = false;
  bool RandomRotation = false;
  bool randomTimeScale = false;
  Vec3 rotationDirection{0.0f};

  static void describe(Describer<MovementSFX>& d);

  void onStart() override;
  void onPhysicsStep() override;

 private:
  Vec3 holder{0.0f};
};

}  // namespace fernway
