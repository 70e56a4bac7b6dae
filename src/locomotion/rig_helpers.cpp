/*
 * A set of small, independent components for a player rig and its scene: switching between
 * movement set-ups, showing teleport help, setting the camera height, developer keys, respawning
 * and bobbing. Each works from its own start, frame, physics or trigger callback, and they share
 * no state. The one link between them is the respawn pair, where a kill zone finds the manager in
 * the scene and has it move its own object. References described as required are used without a
 * test.
 */
#include "locomotion/rig_helpers.hpp"

#include <cmath>

#include "locomotion/arc_teleport.hpp"
#include "locomotion/rotation.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/collider.hpp"
#include "platform/xr/headset.hpp"

namespace fernway {

namespace {

// Reverses the enabled state of one component on the holder, and quietly skips an object that has
// no such component. The holder itself must be set, as it is dereferenced directly.
template <class C>
void flip(const Ref<SceneObject>& holder) {
  if (C* c = holder->getComponent<C>()) c->setEnabled(!c->enabled());
}

}  // namespace

// ---- Locomotion switch ----

void KOVA_LocomotionSwitch::describe(Describer<KOVA_LocomotionSwitch>& d) {
  d.summary("Swaps the rig between free movement and teleporting at the press of a button");
  d.field("toggleButton", &KOVA_LocomotionSwitch::toggleButton)
      .doc("the switch button, read on the active controller as it comes up; None: never switches")
      .field("MovementFree", &KOVA_LocomotionSwitch::MovementFree)
      .doc("the object with the free-movement VRMovementOculus and VROculusRotate")
      .field("MovementTeleport", &KOVA_LocomotionSwitch::MovementTeleport)
      .doc("the object with the teleport VRMovementOculus, VROculusRotate and VROculusTeleport")
      .method("locomotionSwitch", &KOVA_LocomotionSwitch::locomotionSwitch);
}

void KOVA_LocomotionSwitch::onFrame() {
  if (toggleButton == Button::None) return;
  // Reacts to the release, so one press gives one switch however long the button is held.
  if (engine().system<Headset>().getUp(toggleButton, Controller::Active)) locomotionSwitch();
}

// Each component is reversed from its own current state; no record is kept of which set-up is
// active. The two objects must therefore start in opposite states: free on and teleport off
// becomes free off and teleport on, but if both start on, both go off. They must also be different
// objects, or the movement and rotation components would be flipped twice and end up unchanged.
void KOVA_LocomotionSwitch::locomotionSwitch() {
  flip<VRMovementOculus>(MovementFree);
  flip<VROculusRotate>(MovementFree);
  flip<VRMovementOculus>(MovementTeleport);
  flip<VROculusRotate>(MovementTeleport);
  flip<VROculusTeleport>(MovementTeleport);
}

// ---- Teleport help ----

void KOVA_TeleportCheckerMessage::describe(Describer<KOVA_TeleportCheckerMessage>& d) {
  d.summary("Shows the teleport help and a pointer when the world starts with teleporting on");
  d.field("MovementTeleport", &KOVA_TeleportCheckerMessage::MovementTeleport)
      .doc("the object whose VROculusTeleport is checked at start; required")
      .field("teleportHelp", &KOVA_TeleportCheckerMessage::teleportHelp)
      .doc("the teleport help shown when teleporting is on at start; required")
      .field("pointer", &KOVA_TeleportCheckerMessage::pointer)
      .doc("the pointer shown with the help; required")
      .method("TeleportMessage", &KOVA_TeleportCheckerMessage::TeleportMessage)
      .method("TeleportMessageOff", &KOVA_TeleportCheckerMessage::TeleportMessageOff);
}

// The check is made once, at start. A later switch to teleporting does not bring up the help by
// itself; TeleportMessage has to be called for that.
void KOVA_TeleportCheckerMessage::onStart() {
  const VROculusTeleport* teleport = MovementTeleport->getComponent<VROculusTeleport>();
  // A missing teleport component counts the same as a disabled one.
  if (!teleport || !teleport->enabled()) {
    engine().log().info("Teleport is not active its OK");
    return;
  }
  engine().log().info("Teleport active need message");
  TeleportMessage();
}

void KOVA_TeleportCheckerMessage::TeleportMessage() {
  // The help is referenced through its transform, so the active state is set on the object that
  // owns it, while the pointer is referenced as an object directly.
  teleportHelp->object().setActive(true);
  pointer->setActive(true);
}

// Undoes TeleportMessage and hides both objects together. Nothing here calls it on a timer, so the
// help stays up until something else does.
void KOVA_TeleportCheckerMessage::TeleportMessageOff() {
  teleportHelp->object().setActive(false);
  pointer->setActive(false);
}

// ---- Camera height ----

void SetCorrectCameraHeight::describe(Describer<SetCorrectCameraHeight>& d) {
  d.summary("Sets the tracking space and lifts the camera container to the eye height at start");
  d.field("m_TrackingSpace", &SetCorrectCameraHeight::m_TrackingSpace)
      .doc(
          "Stationary: the camera is lifted to a seated or standing height and recentred; RoomScale: the headset's own "
          "floor height is used, if it allows it")
      .field("m_StationaryCameraYOffset", &SetCorrectCameraHeight::m_StationaryCameraYOffset)
      .doc("metres the camera container is lifted above the rig in the stationary case, or when room scale is refused")
      .field("m_CameraFloorOffsetObject", &SetCorrectCameraHeight::m_CameraFloorOffsetObject)
      .doc("the camera container that is lifted; its own object when not set")
      .method("SetCameraHeight", &SetCorrectCameraHeight::SetCameraHeight);
}

void SetCorrectCameraHeight::onCreate() {
  // A container that was set in the scene is kept. The fallback is stored in the field, so later
  // calls of SetCameraHeight lift the same object.
  if (m_CameraFloorOffsetObject) return;
  engine().log().warning(fmt::format(
      "SetCorrectCameraHeight on '{}': no camera container was specified for the rig; its own object is used instead",
      object().path()));
  m_CameraFloorOffsetObject = object();
}

void SetCorrectCameraHeight::onStart() { SetCameraHeight(); }

// Chooses the height first and applies it once at the end, so it can be called again after
// m_TrackingSpace or the offset has changed.
void SetCorrectCameraHeight::SetCameraHeight() {
  Headset& headset = engine().system<Headset>();
  float height = m_StationaryCameraYOffset;
  if (m_TrackingSpace == TrackingSpace::RoomScale) {
    // When room scale is granted, the headset measures from the real floor and an extra lift would
    // count the height twice, so it becomes 0. When it is refused, the stationary offset of
    // 1.36144 m by default stays in place.
    if (headset.requestRoomScale()) height = 0.0f;
  } else {
    headset.requestStationary();
    headset.recenterTracking();
  }
  if (SceneObject* container = m_CameraFloorOffsetObject.get()) {
    Transform& t = container->transform();
    // Only the height changes; the container keeps its sideways and forward offsets. The value is
    // set and not added, so repeated calls do not raise the camera further.
    t.setLocalPosition(Vec3(t.localPosition().x, height, t.localPosition().z));
  }
}

// ---- Developer keys ----

void EscapeAndRecenter::describe(Describer<EscapeAndRecenter>& d) {
  d.summary("Developer keys: Escape quits, Space recentres the view, R loads the world again");
  d.method("MakeRecenter", &EscapeAndRecenter::MakeRecenter);
}

void EscapeAndRecenter::MakeRecenter() { engine().system<Headset>().recenterTracking(); }

// The keys are tested independently and act in the frame they go down, so holding R does not
// reload again and again.
void EscapeAndRecenter::onFrame() {
  const Keyboard& keys = engine().keyboard();
  if (keys.getKeyDown(Key::Escape)) engine().requestQuit();
  if (keys.getKeyDown(Key::Space)) MakeRecenter();
  // Loads the scene this component belongs to, by its name.
  if (keys.getKeyDown(Key::R)) engine().loadScene(scene().name());
}

// ---- Respawn ----

void PlayerRespawnManager::describe(Describer<PlayerRespawnManager>& d) {
  d.summary("Put on the player rig: a kill zone puts the rig back where it started");
  d.field("respawnArea", &PlayerRespawnManager::respawnArea)
      .doc("the respawn position; set at start to where its object is, replacing what is set here")
      .method("RespawnNow", &PlayerRespawnManager::RespawnNow);
}

// Records the position once, at start. Moving the rig later does not change it, but other code may
// write a new respawnArea, for instance as a checkpoint.
void PlayerRespawnManager::onStart() { respawnArea = transform().position(); }

// Restores the position only; the rig keeps the direction it is facing.
void PlayerRespawnManager::RespawnNow() { transform().setPosition(respawnArea); }

void PlayerKillZones::onTriggerEnter(Collider& other) {
  // Objects without the tag pass through with no effect. The test is on the object that owns the
  // collider, so a collider on an untagged child of the player does not count.
  if (!other.object().compareTag("Player")) return;
  // What moves is the manager's object, not the one that entered. With no manager in the scene
  // nothing happens.
  if (PlayerRespawnManager* manager = scene().findFirst<PlayerRespawnManager>()) manager->RespawnNow();
}

// ---- Bobbing ----

void MovementSFX::describe(Describer<MovementSFX>& d) {
  d.summary("Makes its object bob up and down, and spin if asked");
  d.field("amount", &MovementSFX::amount)
      .doc(
          "metres the height changes in one physics step at the swing's fastest; the bob reaches about this over "
          "(timeScale times the step's length) either way")
      .field("timeScale", &MovementSFX::timeScale)
      .doc("speed of the bob, radians per second (5 is a swing about every 1.3 s)")
      .field("rotateSpeed", &MovementSFX::rotateSpeed)
      .doc("degrees turned each physics step, times rotationDirection")
      .field("ShouldRotate", &MovementSFX::ShouldRotate)
      .doc("spin as well as bob")
      .field("RandomRotation", &MovementSFX::RandomRotation)
      .doc("at start, a random spin axis replaces rotationDirection")
      .field("randomTimeScale", &MovementSFX::randomTimeScale)
      .doc("at start, a random whole number from -2 to 1 is added to timeScale")
      .field("rotationDirection", &MovementSFX::rotationDirection)
      .doc("the spin axis and its weight per axis, in the object's own axes");
}

void MovementSFX::onStart() {
  // The random vector is not scaled to length 1, so it varies the spin speed as well as the axis.
  if (RandomRotation) rotationDirection = engine().random().insideUnitSphere();
  // The upper bound is exclusive, so a timeScale of 5 becomes 3, 4, 5 or 6. A timeScale of 2 can
  // become 0, which stops the bob because the sine is then zero throughout.
  if (randomTimeScale) timeScale += static_cast<float>(engine().random().range(-2, 2));
}

// Adds the sine to the current height instead of to a stored base, so the bob is the running sum
// of small steps and follows the object if something else moves it. With the defaults and a 0.02 s
// step, the swing reaches about 3 / (5 * 0.02) = 30 m either side of its middle, so amount has to
// be small for a gentle bob.
void MovementSFX::onPhysicsStep() {
  holder = transform().position();
  holder.y += std::sin(static_cast<float>(engine().time().time) * timeScale) * amount;
  transform().setPosition(holder);
  if (ShouldRotate) {
    const Vec3 degrees = rotateSpeed * rotationDirection;
    // Multiplying on the right turns about the object's own axes. With rotateSpeed 2 and a
    // direction of (0, 1, 0) it adds 2 degrees about y each step; a zero speed or direction leaves
    // it still.
    transform().setLocalRotation(transform().localRotation() * fromEuler(degrees));
  }
}

}  // namespace fernway
