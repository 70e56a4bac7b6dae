#include "locomotion/player_rig.hpp"

#include "platform/core/scene_object.hpp"

namespace fernway {

PlayerRig buildPlayerRig(Scene& scene, const PlayerRigOptions& options) {
  SceneObject& root = scene.createObject("Player");
  root.setTag("Player");

  // The anchors are made here, not left to the camera rig, so the fader can sit on the head
  // before the scene wakes.
  SceneObject& space = scene.createObject("TrackingSpace", &root.transform());
  SceneObject& eye = scene.createObject("CenterEyeAnchor", &space.transform());
  eye.setTag("MainCamera");
  SceneObject& left = scene.createObject("LeftHandAnchor", &space.transform());
  SceneObject& right = scene.createObject("RightHandAnchor", &space.transform());

  CharacterController& body = root.addComponent<CharacterController>();
  body.center = Vec3(0.0f, body.height / 2.0f, 0.0f);
  // The controller rests its skin width above the ground; starting there, it does not creep up.
  root.transform().setPositionAndRotation(options.position + Vec3(0.0f, body.skinWidth, 0.0f),
                                          angleAxis(options.yaw, kUp));
  CameraRig& cameraRig = root.addComponent<CameraRig>();
  cameraRig.trackingSpace = space.transform();
  cameraRig.centerEyeAnchor = eye.transform();
  cameraRig.leftHandAnchor = left.transform();
  cameraRig.rightHandAnchor = right.transform();
  VRFadeScript& fader = eye.addComponent<VRFadeScript>();

  VRMovementOculus& movement = root.addComponent<VRMovementOculus>();
  movement.oculusType = options.headset;
  movement.MovementMode = options.movementMode;
  movement.yourRig = body;
  VROculusRotate& rotation = root.addComponent<VROculusRotate>();
  return {root, body, cameraRig, fader, movement, rotation};
}

}  // namespace fernway
