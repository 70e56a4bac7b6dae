/*
 * Turns objects to face a camera or another target, and also shortens one layer's draw distance
 * and hides a group of objects by key. The main camera is found by its tag through
 * mainCameraObject: Facing, FacingAsset and LookAtCamera resolve their target in onStart, which
 * must run before their turning methods, while KOVA_CameraFacing looks again each frame until it
 * has one. The turn itself is immediate through pointAt, a tween in Facing, or a gradual blend in
 * FacingAsset's limitX mode.
 */
#include "environment/facing.hpp"

#include <algorithm>
#include <array>

#include "platform/core/engine.hpp"
#include "platform/core/layers.hpp"
#include "platform/core/scene.hpp"
#include "platform/tween/tweens.hpp"

namespace fernway {

SceneObject* mainCameraObject(const Scene& scene) { return scene.findWithTag("MainCamera"); }

namespace {

void pointAt(Transform& t, const Vec3& point) {
  const Vec3 forward = point - t.position();
  // A point at the object's own position gives no direction to look in, so the rotation then stays
  // as it was.
  if (glm::dot(forward, forward) > 0.0f) t.setRotation(lookRotation(forward, kUp));
}

}  // namespace

void KOVA_CameraFacing::onFrame() {
  if (!camera_) camera_ = mainCameraObject(scene());
  // Until a tagged camera exists the object keeps its rotation.
  if (!camera_) return;
  pointAt(transform(), camera_->transform().position());
}

void Facing::describe(Describer<Facing>& d) {
  d.summary("While isFacing, turns its object towards a target, a new 2 s turn begun every frame");
  d.field("faceTo", &Facing::faceTo)
      .doc("the object to turn towards; none: the object tagged \"MainCamera\"")
      .field("facePlayer", &Facing::facePlayer)
      .doc("true: turns towards the object tagged \"MainCamera\", whatever faceTo says")
      .field("isFacing", &Facing::isFacing)
      .doc("true: turning; false: it stays as it is")
      .method("FaceObject", &Facing::FaceObject);
}

void Facing::onStart() {
  // facePlayer acts only here, so changing it later has no effect. A later change of faceTo does
  // count, because FaceObject reads it at every call.
  if (facePlayer || !faceTo) faceTo = mainCameraObject(scene());
}

void Facing::onFrame() {
  if (isFacing) FaceObject();
}

void Facing::FaceObject() {
  // The target's position is taken at the moment of the call; a moving target is followed only
  // because onFrame calls again with the new position.
  engine().system<Tweens>().lookAt(transform(), faceTo->transform().position(), kTurnSeconds, AxisConstraint::None,
                                   kUp);
}

void FacingAsset::describe(Describer<FacingAsset>& d) {
  d.summary("Turns its object to face the main camera, once when it starts or on every physics step");
  d.field("alwaysFace", &FacingAsset::alwaysFace)
      .doc("true: turns on every physics step")
      .field("limitX", &FacingAsset::limitX)
      .doc(
          "true: turns only about the vertical, smoothly, with its back (-z) to the camera; false: points its "
          "forward axis straight at the camera at once")
      .field("target", &FacingAsset::target)
      .doc("what it faces: the main camera, put here when it starts, so a value set in the scene has no effect")
      .field("onlyOnce", &FacingAsset::onlyOnce)
      .doc("true: turns once when it starts")
      .method("FacePlayer", &FacingAsset::FacePlayer);
}

void FacingAsset::onStart() {
  SceneObject* camera = mainCameraObject(scene());
  // Stays null when no object has the tag; FacePlayer needs it set.
  target = camera ? &camera->transform() : nullptr;
  // Independent of alwaysFace: with both set it turns here and again on every physics step.
  if (onlyOnce) FacePlayer(limitX);
}

void FacingAsset::onPhysicsStep() {
  if (alwaysFace) FacePlayer(limitX);
}

void FacingAsset::FacePlayer(bool xOnly) {
  Transform& t = transform();
  const Vec3 targetPosition = target->position();
  if (!xOnly) {
    pointAt(t, targetPosition);
    return;
  }
  // The direction runs from the camera to the object, so forward points away from the camera.
  const Quat q = lookRotation(t.position() - targetPosition, kForward);
  // Only the turn about the vertical is kept; renormalised so the blend stays a rotation.
  Quat yawOnly(q.w, 0.0f, q.y, 0.0f);
  // For example, w = 0.6 and y = 0.6 give a length of about 0.849, and the division makes both
  // 0.707: a quarter turn about the vertical.
  const float length = glm::length(yawOnly);
  // With w and y both zero there is no heading to keep, and the division would give NaN.
  if (length <= 0.0f) return;
  yawOnly /= length;
  // The share of the remaining turn made in this call: a deltaTime of 0.02 s gives 0.16. From
  // 0.125 s up the clamp holds it at 1, which completes the turn without overshooting.
  const float step = std::clamp(8.0f * engine().time().deltaTime, 0.0f, 1.0f);
  t.setRotation(glm::slerp(t.rotation(), yawOnly, step));
}

void LookAtCamera::describe(Describer<LookAtCamera>& d) {
  d.summary("Points its object's forward axis at a camera every frame, or once when it starts");
  d.field("lookAtCamera", &LookAtCamera::lookAtCamera)
      .doc("the camera to face; none: the camera of the object tagged \"MainCamera\"")
      .field("lookOnlyOnAwake", &LookAtCamera::lookOnlyOnAwake)
      .doc("true: faces it once when it starts, then stays; false: every frame")
      .method("LookCam", &LookAtCamera::LookCam);
}

void LookAtCamera::onStart() {
  if (!lookAtCamera) {
    SceneObject* camera = mainCameraObject(scene());
    // Null too when the tagged object carries no Camera.
    lookAtCamera = camera ? camera->getComponent<Camera>() : nullptr;
  }
  if (lookOnlyOnAwake) LookCam();
}

void LookAtCamera::onFrame() {
  // onStart tests the same flag the other way round, so just one of the two does the turning.
  if (!lookOnlyOnAwake) LookCam();
}

void LookAtCamera::LookCam() { pointAt(transform(), lookAtCamera->transform().position()); }

void KOVA_CullLayer::describe(Describer<KOVA_CullLayer>& d) {
  d.summary(
      "Gives the Camera on its object a shorter draw distance for one layer; every other layer draws to the far plane");
  d.field("cullLayer", &KOVA_CullLayer::cullLayer)
      .doc("the layer, 0 to 31, drawn only up to cullDistance; another number is refused with an error")
      .field("cullDistance", &KOVA_CullLayer::cullDistance)
      .doc("metres from the camera beyond which objects on cullLayer are not drawn; 0: to the far plane");
}

void KOVA_CullLayer::onStart() {
  auto* camera = getComponent<Camera>();
  if (!camera) throw MissingReference("Camera");
  // Tested before the number is used as an index; a refused one leaves the camera's distances
  // untouched.
  if (cullLayer < 0 || cullLayer >= kLayerCount) {
    engine().log().error("KOVA_CullLayer on '" + object().path() + "': cullLayer " + std::to_string(cullLayer) +
                         " is not a layer (0 to 31)");
    return;
  }
  // Starts as all zeros, and 0 means the far plane, so only one layer is shortened: the defaults
  // give distances[10] = 20 and 0 elsewhere.
  std::array<float, kLayerCount> distances{};
  distances[static_cast<std::size_t>(cullLayer)] = static_cast<float>(cullDistance);
  camera->setLayerCullDistances(distances);
}

void ToggleObjects::describe(Describer<ToggleObjects>& d) {
  d.summary("A developer key that hides and shows a group of objects; the first press hides them");
  d.field("myKey", &ToggleObjects::myKey)
      .doc("the keyboard key that hides or shows them")
      .field("ThingsToToggle", &ToggleObjects::ThingsToToggle)
      .doc("the objects hidden and shown together")
      .field("isOn", &ToggleObjects::isOn)
      .doc("true while they are counted as shown; set to true when it starts, whatever the scene says")
      .method("ToggleThings", &ToggleObjects::ToggleThings);
}

// Sets the flag without touching the objects, so any authored as hidden stay hidden on the first
// press.
void ToggleObjects::onStart() { isOn = true; }

void ToggleObjects::onFrame() {
  if (engine().keyboard().getKeyDown(myKey)) ToggleThings();
}

void ToggleObjects::ToggleThings() {
  // Flipped once and then given to the whole group, so objects that were out of step line up
  // again; empty entries are skipped.
  isOn = !isOn;
  for (const Ref<SceneObject>& thing : ThingsToToggle) {
    if (thing) thing->setActive(isOn);
  }
}

}  // namespace fernway
