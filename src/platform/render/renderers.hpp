#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"

namespace fernway {

// Something drawn with a material. `sharedMaterial` is the asset (the designer's field);
// `material()` is this renderer's own instance, copied from it on first access and then used
// in its place. Assigning with setMaterial replaces both.
class Renderer : public Component {
 public:
  AssetRef<Material> sharedMaterial;

  Material& material();
  void setMaterial(AssetRef<Material> material);
  // What is drawn: the own instance once made, else the shared asset (may be null).
  const Material* drawnMaterial() const { return sharedMaterial.get(); }

 protected:
  template <class C>
  static void describeMaterial(Describer<C>& d) {
    d.field("sharedMaterial", static_cast<AssetRef<Material> C::*>(&Renderer::sharedMaterial))
        .doc("the material it draws with (a material of assets.yaml, or Default)");
  }

 private:
  AssetRef<Material> instance_;
};

// The mesh an object draws. `sharedMesh` is the asset; `mesh()` the object's own copy, made on
// first access and then drawn in the asset's place.
class MeshFilter : public Component {
  FERNWAY_COMPONENT(MeshFilter)

 public:
  AssetRef<Mesh> sharedMesh;

  static void describe(Describer<MeshFilter>& d);

  Mesh& mesh();
  // Vertex positions, read and written in one operation; writing marks the mesh changed.
  std::vector<Vec3> vertices() { return mesh().vertices; }
  void setVertices(std::vector<Vec3>&& vertices);
  // The same, copying into the mesh's own array: no allocation when the count is unchanged.
  void setVertices(const std::vector<Vec3>& vertices);

 private:
  AssetRef<Mesh> own_;
};

// Draws its object's MeshFilter mesh. With a lit, opaque material it casts the sun's shadow and
// shows the shadows falling on it, unless told not to; other materials do neither.
class MeshRenderer : public Renderer {
  FERNWAY_COMPONENT(MeshRenderer)

 public:
  bool castShadows = true;
  bool receiveShadows = true;

  static void describe(Describer<MeshRenderer>& d) {
    d.summary("Draws its object's MeshFilter mesh with a material");
    describeMaterial(d);
    d.field("castShadows", &MeshRenderer::castShadows)
        .doc("whether it casts the sun's shadow (lit, opaque materials only)")
        .field("receiveShadows", &MeshRenderer::receiveShadows)
        .doc("whether shadows show on it (lit, opaque materials only)");
  }
};

// A polyline of `positions` drawn as a camera-facing ribbon `width` metres wide, in its material's
// colour. World-space positions unless `useWorldSpace` is false (then local to the object).
class LineRenderer : public Renderer {
  FERNWAY_COMPONENT(LineRenderer)

 public:
  std::vector<Vec3> positions;
  float width = 0.05f;
  bool useWorldSpace = true;

  static void describe(Describer<LineRenderer>& d);

  int positionCount() const { return static_cast<int>(positions.size()); }
  void setPositionCount(int count) { positions.resize(static_cast<std::size_t>(std::max(count, 0))); }
  void setPosition(int index, const Vec3& p);
  // The world position of point `index`.
  Vec3 worldPosition(std::size_t index) const;
};

}  // namespace fernway
