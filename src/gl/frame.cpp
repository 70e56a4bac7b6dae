/*
 * Gathers the camera matrices, ambient light, fog, sky and sun that drawing a frame needs. The
 * update fills these from the camera and scene; aiming at an eye then replaces only the matrices
 * and camera position, so both eyes share one lighting state. The sky and sun are borrowed
 * pointers into the scene's data.
 */
#include "gl/frame.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/world_motion.hpp"
#include "platform/render/renderers.hpp"

namespace fernway::gl {

namespace {

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

Mat4 viewOf(const Vec3& position, const Quat& rotation) {
  // Our axes are left-handed (+Z forward); GL looks down −Z, so the view flips Z.
  const Mat4 world = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation);
  // The flip comes after the inverse, in view space: a point 5 ahead of an unturned camera at the
  // origin lands at z = -5.
  return glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}
Mat4 viewOf(const Transform& t) { return viewOf(t.position(), t.rotation()); }

}  // namespace

void FrameState::update(Scene& scene, const Camera& camera, float aspect) {
  const Transform& eye = camera.transform();
  // Keeps 0 < near < far, which the projection divides by: a camera with both at 0 gets 0.0001 and
  // 0.0002.
  const float nearPlane = std::max(camera.nearClipPlane, 1e-4f);
  const float farPlane = std::max(camera.farClipPlane, nearPlane * 2.0f);
  projection =
      glm::perspective(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)), aspect, nearPlane, farPlane);
  view = viewOf(eye);
  viewProjection = projection * view;
  cameraPosition = eye.position();
  backgroundColor = rgb(camera.backgroundColor);

  const RenderSettings* settings = RenderSettings::find(scene);
  ambient = settings ? rgb(settings->ambientLight) : Vec3(0.21f, 0.23f, 0.26f);
  fogDensity = settings && settings->fog ? std::max(settings->fogDensity, 0.0f) : 0.0f;
  fogColor = settings ? rgb(settings->fogColor) : Vec3(0.5f);
  skybox = settings ? settings->skybox.get() : nullptr;
  // Wrapped in double before narrowing, so a long-running clock keeps its fine steps as a float:
  // 3725.5 becomes 125.5.
  time = static_cast<float>(std::fmod(worldClock(scene.engine()), 3600.0));
  motionScale = worldMotionScale(scene.engine());
  // Cleared first so that a light since disabled or removed does not linger; the first active one
  // in component order then wins.
  sunColor = Vec3(0.0f);
  sun = nullptr;
  for (Component* c : scene.components()) {
    auto* light = dynamic_cast<Light*>(c);
    if (!light || !light->isActiveAndEnabled()) continue;
    sunDirection = glm::normalize(light->direction());
    sunColor = rgb(light->color) * std::max(light->intensity, 0.0f);
    sun = light;
    break;
  }
}

void FrameState::aimAt(const Transform& eyeOf, const EyeView& eye, float nearPlane, float farPlane) {
  const Quat rotation = eyeOf.rotation() * eye.turn;
  cameraPosition = eyeOf.position() + eyeOf.rotation() * eye.offset;
  view = viewOf(cameraPosition, rotation);
  // The frustum takes its edges on the near plane, so the tangents are scaled by it: -1 at a near
  // distance of 0.1 gives -0.1.
  projection = glm::frustum(eye.tanLeft * nearPlane, eye.tanRight * nearPlane, eye.tanDown * nearPlane,
                            eye.tanUp * nearPlane, nearPlane, farPlane);
  viewProjection = projection * view;
}

}  // namespace fernway::gl
