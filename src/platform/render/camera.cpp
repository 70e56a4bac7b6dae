#include "platform/render/camera.hpp"

#include <algorithm>

#include "platform/core/scene.hpp"
#include "platform/core/transform.hpp"

namespace fernway {

void Camera::describe(Describer<Camera>& d) {
  d.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("clearFlags", &Camera::clearFlags)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("cullingMask", &Camera::cullingMask)
      .field("layerCullDistances", &Camera::layerCullDistances);
}

void Camera::setLayerCullDistances(const std::array<float, kLayerCount>& distances) {
  layerCullDistances.assign(distances.begin(), distances.end());
}

float Camera::cullDistance(int layer) const {
  const float far = farClipPlane;
  if (layer < 0 || static_cast<std::size_t>(layer) >= layerCullDistances.size()) return far;
  const float d = layerCullDistances[static_cast<std::size_t>(layer)];
  return d > 0.0f ? std::min(d, far) : far;
}

void ColorGrading::describe(Describer<ColorGrading>& d) { d.field("lookupTexture", &ColorGrading::lookupTexture); }

void Light::describe(Describer<Light>& d) {
  d.field("color", &Light::color).field("intensity", &Light::intensity).field("flare", &Light::flare);
}

Vec3 Light::direction() const { return transform().forward(); }

void RenderSettings::describe(Describer<RenderSettings>& d) {
  d.field("skybox", &RenderSettings::skybox)
      .field("fog", &RenderSettings::fog)
      .field("fogColor", &RenderSettings::fogColor)
      .field("fogDensity", &RenderSettings::fogDensity)
      .field("ambientLight", &RenderSettings::ambientLight);
}

RenderSettings* RenderSettings::find(const Scene& scene) { return scene.findFirst<RenderSettings>(); }

RenderSettings& RenderSettings::of(Scene& scene) {
  if (RenderSettings* s = find(scene)) return *s;
  return scene.createObject("RenderSettings").addComponent<RenderSettings>();
}

}  // namespace fernway
