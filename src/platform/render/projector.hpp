#pragma once

#include "platform/core/component.hpp"
#include "platform/core/layers.hpp"
#include "platform/render/material.hpp"

namespace fernway {

// Casts its material's "_MainTex" (tinted by its "_Color") along its object's forward axis onto
// the surfaces in front of it, added to their light: caustics under water, a lamp's pattern.
// The projection is orthographic: a box `orthographicSize` half-high, `aspectRatio` times as
// wide, from `nearClipPlane` to `farClipPlane` along the forward axis.
class Projector : public Component {
  FERNWAY_COMPONENT(Projector)

 public:
  AssetRef<Material> material;
  float orthographicSize = 2.0f;
  float aspectRatio = 1.0f;
  float nearClipPlane = 0.1f;
  float farClipPlane = 10.0f;
  LayerMask ignoreLayers = LayerMask::none();

  static void describe(Describer<Projector>& d);

  // World point to projector space: x and y in [0, 1] across the box, z in [0, 1] from near to
  // far; a point outside the box lies outside those ranges.
  Mat4 worldToProjector() const;
  // Whether a sphere (world centre and radius) reaches into the box.
  bool reaches(const Vec3& center, float radius) const;
};

}  // namespace fernway
