#pragma once

#include <array>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/layers.hpp"
#include "platform/render/lens_flare.hpp"
#include "platform/render/material.hpp"

namespace fernway {

enum class CameraClear { Skybox = 0, SolidColor = 1 };
FERNWAY_ENUM(CameraClear, Skybox, SolidColor)

// Whether a light casts shadows, and how their edges look: Hard is crisp, Soft has a wider
// penumbra at the same cost.
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };
FERNWAY_ENUM(LightShadows, None, Hard, Soft)

// A perspective view from its object's pose, looking along its forward axis.
class Camera : public Component {
  FERNWAY_COMPONENT(Camera)

 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.1f;
  float farClipPlane = 1000.0f;
  CameraClear clearFlags = CameraClear::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  LayerMask cullingMask = LayerMask::all();
  // Per layer, the distance beyond which its objects are not drawn; 0 (or a missing entry)
  // means the far plane.
  std::vector<float> layerCullDistances = std::vector<float>(kLayerCount, 0.0f);

  static void describe(Describer<Camera>& d);

  // Replaces the whole table.
  void setLayerCullDistances(const std::array<float, kLayerCount>& distances);
  // How far objects on `layer` are drawn.
  float cullDistance(int layer) const;
};

// Grades the camera's image through a lookup texture set at run time. The texture is a strip of
// N slices of N×N texels (N² wide, N high): the slice picks blue, x within it red, y green.
class ColorGrading : public Component {
  FERNWAY_COMPONENT(ColorGrading)

 public:
  AssetRef<Texture> lookupTexture;

  static void describe(Describer<ColorGrading>& d);
  void setLookupTexture(AssetRef<Texture> texture) { lookupTexture = std::move(texture); }
};

// A directional sun shining along its object's forward axis, with the lens flare it leaves
// when the view looks towards it (none without a flare).
class Light : public Component {
  FERNWAY_COMPONENT(Light)

 public:
  Color color = Color::white();
  float intensity = 1.0f;
  AssetRef<LensFlare> flare;
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1.0f;  // 1: a shadow keeps out all of this light; 0: none

  static void describe(Describer<Light>& d);
  // The direction the light travels, in world space.
  Vec3 direction() const;
};

// How the scene's light is brought into the range a display shows. None shows it as it is,
// clipping what is brighter than white. The others draw the scene in high range and roll light
// brighter than white off smoothly, so that lamps, the sun and glows keep their shape: Filmic
// (an ACES-like curve) with a dark toe and more contrast, Neutral leaving colours as they are up
// to near white.
enum class ToneMapping { None = 0, Filmic = 1, Neutral = 2 };
FERNWAY_ENUM(ToneMapping, None, Filmic, Neutral)

// A scene's sky, fog and ambient light: one per scene, on any object (the first active one
// counts). A scene without one renders with the defaults below.
class RenderSettings : public Component {
  FERNWAY_COMPONENT(RenderSettings)

 public:
  AssetRef<Material> skybox;
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogDensity = 0.01f;  // exponential: visibility falls as e^(−density · distance)
  Color ambientLight{0.21f, 0.23f, 0.26f, 1.0f};
  // The sun's shadows reach this far from the viewer, fading out over the last fifth, drawn
  // into a square map of shadowResolution texels a side (more is sharper and costs more).
  float shadowDistance = 40.0f;
  int shadowResolution = 1024;
  ToneMapping toneMapping = ToneMapping::None;
  float exposure = 1.0f;  // with a tone curve: scales the light before it (2: twice the light)

  static void describe(Describer<RenderSettings>& d);

  // The scene's settings, or null when it has none.
  static RenderSettings* find(const Scene& scene);
  // The scene's settings, added on a new object "RenderSettings" when it has none.
  static RenderSettings& of(Scene& scene);
};

}  // namespace fernway
