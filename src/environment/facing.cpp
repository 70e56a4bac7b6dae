/*
 * Turns objects toward the camera or another target, and also holds a per-layer draw distance and
 * a key toggle. The facing components look up their target through mainCameraObject, either at
 * start or when first needed, then turn by one of three routes: an immediate pointAt, a tween, or
 * an eased turn about the vertical. The frame and physics callbacks only decide whether to turn,
 * and the work sits in methods that can also be called directly.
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
  // An object exactly at the point has no direction to face, so it keeps its rotation. The squared
  // length is enough for this test and saves a square root.
  if (glm::dot(forward, forward) > 0.0f) t.setRotation(lookRotation(forward, kUp));
}

}  // namespace

void KOVA_CameraFacing::onFrame() {
  // The search repeats each frame while the reference is empty, so a camera that appears after
  // this object is still picked up.
  if (!camera_) camera_ = mainCameraObject(scene());
  if (!camera_) return;
  pointAt(transform(), camera_->transform().position());
}

void Facing::describe(Describer<Facing>& d) {
  d.field("faceTo", &Facing::faceTo)
      .field("facePlayer", &Facing::facePlayer)
      .field("isFacing", &Facing::isFacing)
      .method("FaceObject", &Facing::FaceObject);
}

void Facing::onStart() {
  // facePlayer wins over a faceTo set in the scene; without it the camera is only the fallback for
  // an empty faceTo.
  if (facePlayer || !faceTo) faceTo = mainCameraObject(scene());
}

void Facing::onFrame() {
  if (isFacing) FaceObject();
}

void Facing::FaceObject() {
  // The target's position is read at the moment of the call, so following a moving target takes
  // repeated calls. faceTo must be set.
  engine().system<Tweens>().lookAt(transform(), faceTo->transform().position(), kTurnSeconds, AxisConstraint::None,
                                   kUp);
}

void FacingAsset::describe(Describer<FacingAsset>& d) {
  d.field("alwaysFace", &FacingAsset::alwaysFace)
      .field("limitX", &FacingAsset::limitX)
      .field("target", &FacingAsset::target)
      .field("onlyOnce", &FacingAsset::onlyOnce)
      .method("FacePlayer", &FacingAsset::FacePlayer);
}

void FacingAsset::onStart() {
  SceneObject* camera = mainCameraObject(scene());
  target = camera ? &camera->transform() : nullptr;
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
  const Quat q = lookRotation(t.position() - targetPosition, kForward);
  // Only the turn about the vertical is kept; renormalised so the blend stays a rotation.
  Quat yawOnly(q.w, 0.0f, q.y, 0.0f);
  const float length = glm::length(yawOnly);
  // The length is zero when the rotation has neither a w nor a y part, which leaves no turn about
  // the vertical to extract; dividing would give invalid numbers.
  if (length <= 0.0f) return;
  yawOnly /= length;
  // The share of the remaining turn made in this call: 0.16 for a step of 0.02 s. From 0.125 s
  // upwards the clamp holds it at 1, so the turn never overshoots.
  const float step = std::clamp(8.0f * engine().time().deltaTime, 0.0f, 1.0f);
  t.setRotation(glm::slerp(t.rotation(), yawOnly, step));
}

void LookAtCamera::describe(Describer<LookAtCamera>& d) {
  d.field("lookAtCamera", &LookAtCamera::lookAtCamera)
      .field("lookOnlyOnAwake", &LookAtCamera::lookOnlyOnAwake)
      .method("LookCam", &LookAtCamera::LookCam);
}

void LookAtCamera::onStart() {
  if (!lookAtCamera) {
    SceneObject* camera = mainCameraObject(scene());
    lookAtCamera = camera ? camera->getComponent<Camera>() : nullptr;
  }
  if (lookOnlyOnAwake) LookCam();
}

void LookAtCamera::onFrame() {
  if (!lookOnlyOnAwake) LookCam();
}

void LookAtCamera::LookCam() { pointAt(transform(), lookAtCamera->transform().position()); }

void KOVA_CullLayer::describe(Describer<KOVA_CullLayer>& d) {
  d.field("cullLayer", &KOVA_CullLayer::cullLayer).field("cullDistance", &KOVA_CullLayer::cullDistance);
}

void KOVA_CullLayer::onStart() {
  auto* camera = getComponent<Camera>();
  if (!camera) throw MissingReference("Camera");
  // Checked before cullLayer is used as an array index. A bad value is logged and the camera keeps
  // the distances it had.
  if (cullLayer < 0 || cullLayer >= kLayerCount) {
    engine().log().error("KOVA_CullLayer on '" + object().path() + "': cullLayer " + std::to_string(cullLayer) +
                         " is not a layer (0 to 31)");
    return;
  }
  std::array<float, kLayerCount> distances{};
  distances[static_cast<std::size_t>(cullLayer)] = static_cast<float>(cullDistance);
  camera->setLayerCullDistances(distances);
}

void ToggleObjects::describe(Describer<ToggleObjects>& d) {
  d.field("myKey", &ToggleObjects::myKey)
      .field("ThingsToToggle", &ToggleObjects::ThingsToToggle)
      .field("isOn", &ToggleObjects::isOn)
      .method("ToggleThings", &ToggleObjects::ToggleThings);
}

// Replaces whatever isOn was set to in the scene, so the first toggle after the start gives false.
void ToggleObjects::onStart() { isOn = true; }

void ToggleObjects::onFrame() {
  if (engine().keyboard().getKeyDown(myKey)) ToggleThings();
}

void ToggleObjects::ToggleThings() {
  isOn = !isOn;
  for (const Ref<SceneObject>& thing : ThingsToToggle) {
    // Each object is set to the shared flag, not inverted on its own, so objects that start in
    // different states agree after one toggle. Empty slots are skipped.
    if (thing) thing->setActive(isOn);
  }
}

}  // namespace fernway
