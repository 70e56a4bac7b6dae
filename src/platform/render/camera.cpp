/*
 * Describes the camera, colour grading, light and scene render settings to the reflection system,
 * giving fields their names, ranges and help texts, and adds the small queries that go with them.
 * The per-layer cull distances are a list set as a whole and read through cullDistance, which
 * falls back to the far plane. Render settings are looked up in the scene, and are created there
 * on demand when a caller needs them to exist.
 */
#include "platform/render/camera.hpp"

#include <algorithm>

#include "platform/core/scene.hpp"
#include "platform/core/transform.hpp"

namespace fernway {

// Each range and doc call applies to the field named just before it, so a new field must not be
// put between a field and its range or doc. The view angle stops short of 180 degrees, where a
// perspective view has no finite width.
void Camera::describe(Describer<Camera>& d) {
  d.summary("The view the scene is drawn from: on the player rig's CenterEyeAnchor")
      .field("fieldOfView", &Camera::fieldOfView)
      .range(1, 179)
      .doc("vertical field of view in degrees")
      .field("nearClipPlane", &Camera::nearClipPlane)
      .range(0.001, kWorldLimit)
      .doc("nearest distance drawn, in metres")
      .field("farClipPlane", &Camera::farClipPlane)
      .range(0.01, kWorldLimit)
      .doc("farthest distance drawn, in metres")
      .field("clearFlags", &Camera::clearFlags)
      .doc("what fills the background: the sky or backgroundColor")
      .field("backgroundColor", &Camera::backgroundColor)
      .doc("background with clearFlags: SolidColor")
      .field("cullingMask", &Camera::cullingMask)
      .doc("the layers this camera draws")
      .field("layerCullDistances", &Camera::layerCullDistances)
      .range(0, kWorldLimit)
      .doc("per layer (0-31), the distance beyond which its objects are not drawn; 0: the far plane");
}

void Camera::setLayerCullDistances(const std::array<float, kLayerCount>& distances) {
  layerCullDistances.assign(distances.begin(), distances.end());
}

float Camera::cullDistance(int layer) const {
  const float far = farClipPlane;
  // The list may be empty or shorter than the number of layers, so a layer without an entry is
  // drawn up to the far plane, as is a negative one.
  if (layer < 0 || static_cast<std::size_t>(layer) >= layerCullDistances.size()) return far;
  const float d = layerCullDistances[static_cast<std::size_t>(layer)];
  // With the far plane at 1000, an entry of 50 gives 50, one of 2000 gives 1000, and 0 or a
  // negative value gives 1000.
  return d > 0.0f ? std::min(d, far) : far;
}

void ColorGrading::describe(Describer<ColorGrading>& d) {
  d.summary("A colour look-up applied to the camera's picture")
      .field("lookupTexture", &ColorGrading::lookupTexture)
      .doc("the look-up texture; none: no grading");
}

void Light::describe(Describer<Light>& d) {
  d.summary("The sun: a directional light shining along its object's forward (+Z) axis")
      .field("color", &Light::color)
      .doc("the light's colour")
      .field("intensity", &Light::intensity)
      .range(0, 8)
      .doc("brightness; 1 is full daylight")
      .field("flare", &Light::flare)
      .doc("a lens flare drawn where the sun is in view (none: no flare)")
      .field("shadows", &Light::shadows)
      .doc("shadows cast by this light: None, Hard or Soft edges (the scene's first light only)")
      .field("shadowStrength", &Light::shadowStrength)
      .range(0, 1)
      .doc("how much of the light a shadow keeps out: 1 all, 0 none");
}

// The way the light travels; the direction towards the sun is the negative of this.
Vec3 Light::direction() const { return transform().forward(); }

// With fogDensity 0.01, visibility at 100 metres is e^-1, about 37 percent.
void RenderSettings::describe(Describer<RenderSettings>& d) {
  d.summary("The scene's sky, fog and ambient light (one per scene)")
      .field("skybox", &RenderSettings::skybox)
      .doc("the sky's material, e.g. one with the Skybox/Gradient shader")
      .field("fog", &RenderSettings::fog)
      .doc("whether distant things fade into fogColor")
      .field("fogColor", &RenderSettings::fogColor)
      .doc("the colour of the fog")
      .field("fogDensity", &RenderSettings::fogDensity)
      .range(0)
      .doc("exponential fog: visibility falls as e^(-density x distance); 0.01 is a light haze")
      .field("ambientLight", &RenderSettings::ambientLight)
      .doc("light that reaches every surface from all sides")
      .field("shadowDistance", &RenderSettings::shadowDistance)
      .range(0, kWorldLimit)
      .doc("how far from the viewer the sun's shadows reach, in metres (they fade out towards it)")
      .field("shadowResolution", &RenderSettings::shadowResolution)
      .range(256, 4096)
      .doc("texels along each side of the shadow map: sharper shadows for more memory and time")
      .field("toneMapping", &RenderSettings::toneMapping)
      .doc(
          "None: colours as they are, clipped at white; Filmic (contrasty) or Neutral (colours kept up to near "
          "white): drawn in high range, brighter than white rolled off smoothly")
      .field("exposure", &RenderSettings::exposure)
      .range(0.01, 16)
      .doc("with a tone curve, the light's scale before it: 2 is twice the light");
}

// Null when the scene has no such component; nothing is created.
RenderSettings* RenderSettings::find(const Scene& scene) { return scene.findFirst<RenderSettings>(); }

// May add an object to the scene, so code that only reads should use find. Once the component
// exists, later calls find it instead of adding a second.
RenderSettings& RenderSettings::of(Scene& scene) {
  if (RenderSettings* s = find(scene)) return *s;
  return scene.createObject("RenderSettings").addComponent<RenderSettings>();
}

}  // namespace fernway
