/*
 * Gives each renderer and mesh filter a copy of its asset on first access: material() and mesh()
 * point the public shared field at that copy, so edits stay with one object. The vertex setters go
 * through mesh() and so change the copy. Line points are stored as given and turned into world
 * space only when asked for.
 */
#include "platform/render/renderers.hpp"

#include "platform/core/transform.hpp"

namespace fernway {

Material& Renderer::material() {
  // The shared field doubles as the marker: once it differs from the instance, another asset was
  // assigned and is copied afresh. With no asset, a default material is made, so the reference is
  // always valid.
  if (!instance_ || sharedMaterial != instance_) {
    instance_ = sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
    instance_->setName((sharedMaterial ? sharedMaterial->name() : std::string("Default")) + " (Instance)");
    sharedMaterial = instance_;
  }
  return *instance_;
}

void Renderer::setMaterial(AssetRef<Material> material) {
  sharedMaterial = material;
  // Both fields now hold the same material, so a later material() returns it without copying.
  instance_ = std::move(material);
}

void MeshFilter::describe(Describer<MeshFilter>& d) {
  d.summary("The mesh its object shows (drawn by a MeshRenderer beside it)");
  d.field("sharedMesh", &MeshFilter::sharedMesh).doc("the mesh asset (a name of assets.yaml or a built-in mesh)");
}

Mesh& MeshFilter::mesh() {
  if (!own_ || sharedMesh != own_) {
    own_ = sharedMesh ? std::make_shared<Mesh>(*sharedMesh) : std::make_shared<Mesh>();
    own_->setName((sharedMesh ? sharedMesh->name() : std::string("Mesh")) + " Instance");
    sharedMesh = own_;
  }
  return *own_;
}

void MeshFilter::setVertices(std::vector<Vec3>&& vertices) {
  Mesh& m = mesh();
  // Compared before the move replaces the old array.
  const bool sameCount = m.vertices.size() == vertices.size();
  m.vertices = std::move(vertices);
  if (sameCount) {
    m.markVerticesChanged();
  } else {
    m.markChanged();
  }
}

void MeshFilter::setVertices(const std::vector<Vec3>& vertices) {
  Mesh& m = mesh();
  if (m.vertices.size() != vertices.size()) {
    m.vertices = vertices;
    m.markChanged();
    return;
  }
  std::copy(vertices.begin(), vertices.end(), m.vertices.begin());
  m.markVerticesChanged();
}

void LineRenderer::describe(Describer<LineRenderer>& d) {
  d.summary("A line through a list of points, drawn with a material");
  describeMaterial(d);
  d.field("positions", &LineRenderer::positions)
      .doc("the points it runs through, in metres, in order")
      .field("width", &LineRenderer::width)
      .doc("metres across the ribbon, which always faces the camera")
      .field("useWorldSpace", &LineRenderer::useWorldSpace)
      .doc("the points are in the world; false: relative to its object, moving with it");
}

void LineRenderer::setPosition(int index, const Vec3& p) {
  // An index outside the list is ignored, never appended, so setPositionCount has to come first.
  if (index < 0 || index >= positionCount()) return;
  positions[static_cast<std::size_t>(index)] = p;
}

Vec3 LineRenderer::worldPosition(std::size_t index) const {
  // Unchecked: the index must be below positionCount().
  const Vec3& p = positions[index];
  return useWorldSpace ? p : transform().transformPoint(p);
}

}  // namespace fernway
