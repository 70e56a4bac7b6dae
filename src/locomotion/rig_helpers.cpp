#include "locomotion/rig_helpers.hpp"

#include <cmath>

#include "locomotion/arc_teleport.hpp"
#include "locomotion/rotation.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/collider.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

namespace {

template <class C>
void flip(const Ref<SceneObject>& holder) {
  if (C* c = holder->getComponent<C>()) c->setEnabled(!c->enabled());
}

}  // namespace

// ---- Locomotion switch ----

void KOVA_LocomotionSwitch::describe(Describer<KOVA_LocomotionSwitch>& d) {
  d.field("toggleButton", &KOVA_LocomotionSwitch::toggleButton)
      .field("MovementFree", &KOVA_LocomotionSwitch::MovementFree)
      .field("MovementTeleport", &KOVA_LocomotionSwitch::MovementTeleport)
      .method("locomotionSwitch", &KOVA_LocomotionSwitch::locomotionSwitch);
}

void KOVA_LocomotionSwitch::onFrame() {
  if (toggleButton == Button::None) return;
  if (engine().system<Headset>().getUp(toggleButton, Controller::Active)) locomotionSwitch();
}

void KOVA_LocomotionSwitch::locomotionSwitch() {
  flip<VRMovementOculus>(MovementFree);
  flip<VROculusRotate>(MovementFree);
  flip<VRMovementOculus>(MovementTeleport);
  flip<VROculusRotate>(MovementTeleport);
  flip<VROculusTeleport>(MovementTeleport);
}

// ---- Teleport help ----

void KOVA_TeleportCheckerMessage::describe(Describer<KOVA_TeleportCheckerMessage>& d) {
  d.field("MovementTeleport", &KOVA_TeleportCheckerMessage::MovementTeleport)
      .field("teleportHelp", &KOVA_TeleportCheckerMessage::teleportHelp)
      .field("pointer", &KOVA_TeleportCheckerMessage::pointer)
      .method("TeleportMessage", &KOVA_TeleportCheckerMessage::TeleportMessage)
      .method("TeleportMessageOff", &KOVA_TeleportCheckerMessage::TeleportMessageOff);
}

void KOVA_TeleportCheckerMessage::onStart() {
  const VROculusTeleport* teleport = MovementTeleport->getComponent<VROculusTeleport>();
  if (!teleport || !teleport->enabled()) {
    engine().log().info("Teleport is not active its OK");
    return;
  }
  engine().log().info("Teleport active need message");
  TeleportMessage();
}

void KOVA_TeleportCheckerMessage::TeleportMessage() {
  teleportHelp->object().setActive(true);
  pointer->setActive(true);
}

void KOVA_TeleportCheckerMessage::TeleportMessageOff() {
  teleportHelp->object().setActive(false);
  pointer->setActive(false);
}

// ---- Camera height ----

void SetCorrectCameraHeight::describe(Describer<SetCorrectCameraHeight>& d) {
  d.field("m_TrackingSpace", &SetCorrectCameraHeight::m_TrackingSpace)
      .field("m_StationaryCameraYOffset", &SetCorrectCameraHeight::m_StationaryCameraYOffset)
      .field("m_CameraFloorOffsetObject", &SetCorrectCameraHeight::m_CameraFloorOffsetObject)
      .method("SetCameraHeight", &SetCorrectCameraHeight::SetCameraHeight);
}

void SetCorrectCameraHeight::onCreate() {
  if (m_CameraFloorOffsetObject) return;
  engine().log().warning(fmt::format(
      "SetCorrectCameraHeight on '{}': no camera container was specified for the rig; its own object is used instead",
      object().path()));
  m_CameraFloorOffsetObject = object();
}

void SetCorrectCameraHeight::onStart() { SetCameraHeight(); }

void SetCorrectCameraHeight::SetCameraHeight() {
  Headset& headset = engine().system<Headset>();
  float height = m_StationaryCameraYOffset;
  if (m_TrackingSpace == TrackingSpace::RoomScale) {
    if (headset.requestRoomScale()) height = 0.0f;
  } else {
    headset.requestStationary();
    headset.recenterTracking();
  }
  if (SceneObject* container = m_CameraFloorOffsetObject.get()) {
    Transform& t = container->transform();
    t.setLocalPosition(Vec3(t.localPosition().x, height, t.localPosition().z));
  }
}

// ---- Developer keys ----

void EscapeAndRecenter::describe(Describer<EscapeAndRecenter>& d) {
  d.method("MakeRecenter", &EscapeAndRecenter::MakeRecenter);
}

void EscapeAndRecenter::MakeRecenter() { engine().system<Headset>().recenterTracking(); }

void EscapeAndRecenter::onFrame() {
  const Keyboard& keys = engine().keyboard();
  if (keys.getKeyDown(Key::Escape)) engine().requestQuit();
  if (keys.getKeyDown(Key::Space)) MakeRecenter();
  if (keys.getKeyDown(Key::R)) engine().loadScene(scene().name());
}

// ---- Respawn ----

void PlayerRespawnManager::describe(Describer<PlayerRespawnManager>& d) {
  d.field("respawnArea", &PlayerRespawnManager::respawnArea).method("RespawnNow", &PlayerRespawnManager::RespawnNow);
}

void PlayerRespawnManager::onStart() { respawnArea = transform().position(); }

void PlayerRespawnManager::RespawnNow() { transform().setPosition(respawnArea); }

void PlayerKillZones::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  if (PlayerRespawnManager* manager = scene().findFirst<PlayerRespawnManager>()) manager->RespawnNow();
}

// ---- Bobbing ----

void MovementSFX::describe(Describer<MovementSFX>& d) {
  d.field("amount", &MovementSFX::amount)
      .field("timeScale", &MovementSFX::timeScale)
      .field("rotateSpeed", &MovementSFX::rotateSpeed)
      .field("ShouldRotate", &MovementSFX::ShouldRotate)
      .field("RandomRotation", &MovementSFX::RandomRotation)
      .field("randomTimeScale", &MovementSFX::randomTimeScale)
      .field("rotationDirection", &MovementSFX::rotationDirection);
}

void MovementSFX::onStart() {
  if (RandomRotation) rotationDirection = engine().random().insideUnitSphere();
  if (randomTimeScale) timeScale += static_cast<float>(engine().random().range(-2, 2));
}

void MovementSFX::onPhysicsStep() {
  holder = transform().position();
  holder.y += std::sin(static_cast<float>(engine().time().time) * timeScale) * amount;
  transform().setPosition(holder);
  if (ShouldRotate) {
    const Vec3 degrees = rotateSpeed * rotationDirection;
    transform().setLocalRotation(transform().localRotation() * fromEuler(degrees));
  }
}

}  // namespace fernway
