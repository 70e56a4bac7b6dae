#pragma once

#include "locomotion/movement_core.hpp"
#include "locomotion/rotation.hpp"
#include "platform/core/scene.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/xr/camera_rig.hpp"
#include "shell/fader/screen_fader.hpp"

namespace fernway {

struct PlayerRigOptions {
  Vec3 position{0.0f};  // the ground the feet stand on
  float yaw = 0.0f;     // degrees
  eHMD headset = eHMD::Rift;
  eMovementMode movementMode = eMovementMode::Grounded;
};

// The parts of a player rig, for the code that built it to adjust.
struct PlayerRig {
  SceneObject& root;
  CharacterController& body;
  CameraRig& cameraRig;
  VRFadeScript& fader;
  VRMovementOculus& movement;
  VROculusRotate& rotation;
};

// Builds the player rig: an object tagged "Player" with a character controller standing on its
// origin, the camera rig (tracking space, centre eye tagged "MainCamera" and carrying the screen
// fader, two hand anchors), a movement core and a rotation component. It works in a scene being
// built as well as in the live one.
PlayerRig buildPlayerRig(Scene& scene, const PlayerRigOptions& options = {});

}  // namespace fernway
