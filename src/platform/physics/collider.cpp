/*
 * Turns the fields of box, sphere, capsule and mesh components into Bullet shapes, and enters each
 * collider into the PhysicsWorld while it is enabled. The collider owns its shape; the world gets
 * it through prepareShape() and then buildShape(). For boxes, spheres and capsules buildShape()
 * also stores the scaled sizes that containsLocal() tests against, so an edited field shows in
 * neither until the shape is built again. Meshes are prepared in two stages, so that the triangle
 * tree does not depend on the scale.
 */
#include "platform/physics/collider.hpp"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/bullet_convert.hpp"
#include "platform/physics/physics_world.hpp"

namespace fernway {

namespace {

float maxComponent(const Vec3& v) { return std::max({v.x, v.y, v.z}); }

// Smallest size a shape may have; Bullet misbehaves with zero-sized shapes.
constexpr float kMinExtent = 1e-4f;

}  // namespace

// ---- Collider ----

Collider::Collider() { watch_.owner = this; }

// Runs on a change of the transform and passes it on only while the collider is registered;
// without a world there is no pose to keep up to date.
void Collider::Watch::transformChanged() {
  if (owner->world_) owner->world_->transformMoved(*owner);
}

Collider::~Collider() { leaveWorld(); }

// The concrete destructors must call this themselves: by the time ~Collider() runs, the derived
// members, the Bullet shape among them, are already destroyed, and the world would still hold a
// pointer to it.
void Collider::leaveWorld() {
  if (world_) world_->forget(*this);
}

void Collider::onEnable() { engine().system<PhysicsWorld>().addCollider(*this); }

void Collider::onDisable() {
  if (world_) world_->removeCollider(*this);
}

// Registers the collider afresh so that its shape is built from the current fields. Outside a
// world it does nothing, as the next onEnable() reads the fields anyway.
void Collider::refresh() {
  if (!world_) return;
  onDisable();
  onEnable();
}

// ---- BoxCollider ----

BoxCollider::BoxCollider() = default;
BoxCollider::~BoxCollider() { leaveWorld(); }

void BoxCollider::describe(Describer<BoxCollider>& d) {
  d.summary("A solid (or trigger) box for physics and ray casts");
  describeCollider(d);
  d.field("center", &BoxCollider::center)
      .doc("metres: the box's middle, from the object's origin in its own axes")
      .field("size", &BoxCollider::size)
      .above(0, kWorldLimit)
      .doc("metres: the box's width, height and depth, before the object's scale");
}

btCollisionShape& BoxCollider::buildShape(const Vec3& scale) {
  // A negative size counts as its absolute value, and a flat side is raised to the minimum: size
  // (2, 1, 0) at scale 1 gives half extents (1, 0.5, 0.0001).
  halfExtents_ = glm::max(glm::abs(size) * scale * 0.5f, Vec3(kMinExtent));
  box_ = std::make_unique<btBoxShape>(bt::toBt(halfExtents_));
  // Bullet keeps the margin inside the box; a margin larger than the box would swell it.
  box_->setMargin(std::min(box_->getMargin(), std::min({halfExtents_.x, halfExtents_.y, halfExtents_.z})));
  return *box_;
}

// Compares with the half extents of the last buildShape(), scale included. A point exactly on a
// face is outside.
bool BoxCollider::containsLocal(const Vec3& p) const {
  return std::abs(p.x) < halfExtents_.x && std::abs(p.y) < halfExtents_.y && std::abs(p.z) < halfExtents_.z;
}

// ---- SphereCollider ----

SphereCollider::SphereCollider() = default;
SphereCollider::~SphereCollider() { leaveWorld(); }

void SphereCollider::describe(Describer<SphereCollider>& d) {
  d.summary("A solid (or trigger) sphere for physics and ray casts");
  describeCollider(d);
  d.field("center", &SphereCollider::center)
      .doc("metres: the sphere's middle, from the object's origin in its own axes")
      .field("radius", &SphereCollider::radius)
      .above(0, kWorldLimit)
      .doc("metres, scaled by the object's largest scale");
}

btCollisionShape& SphereCollider::buildShape(const Vec3& scale) {
  // A sphere cannot stretch, so the largest scale wins: radius 0.5 at scale (1, 3, 2) becomes 1.5.
  scaledRadius_ = std::max(std::abs(radius) * maxComponent(scale), kMinExtent);
  sphere_ = std::make_unique<btSphereShape>(scaledRadius_);
  return *sphere_;
}

bool SphereCollider::containsLocal(const Vec3& p) const { return glm::dot(p, p) < scaledRadius_ * scaledRadius_; }

// ---- CapsuleCollider ----

CapsuleCollider::CapsuleCollider() = default;
CapsuleCollider::~CapsuleCollider() { leaveWorld(); }

void CapsuleCollider::describe(Describer<CapsuleCollider>& d) {
  d.summary("A solid (or trigger) capsule for physics and ray casts");
  describeCollider(d);
  d.field("center", &CapsuleCollider::center)
      .doc("metres: the capsule's middle, from the object's origin in its own axes")
      .field("radius", &CapsuleCollider::radius)
      .above(0, kWorldLimit)
      .doc("metres: the radius of its round ends and of its body")
      .field("height", &CapsuleCollider::height)
      .above(0, kWorldLimit)
      .doc("metres from end to end, the round ends included; at most twice the radius gives a sphere")
      .field("direction", &CapsuleCollider::direction)
      .doc("the object's axis the capsule's length lies along");
}

btCollisionShape& CapsuleCollider::buildShape(const Vec3& scale) {
  const int axis = std::clamp(static_cast<int>(direction), 0, 2);
  const float axisScale = scale[axis];
  // The two axes across the capsule, wrapping round after z: for Y they are z and x. The larger
  // one scales the radius, since the cross-section has to stay round.
  const float crossScale = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
  scaledRadius_ = std::max(std::abs(radius) * crossScale, kMinExtent);
  // Bullet wants the length of the straight part only, so the caps come off: height 2 and radius
  // 0.5 leave a half segment of 0.5. Height 0.8 would give -0.1, which is clamped to 0 and makes a
  // sphere.
  scaledHalfSegment_ = std::max(std::abs(height) * axisScale * 0.5f - scaledRadius_, 0.0f);
  const float segment = 2.0f * scaledHalfSegment_;
  switch (direction) {
    case CapsuleDirection::X: capsule_ = std::make_unique<btCapsuleShapeX>(scaledRadius_, segment); break;
    case CapsuleDirection::Z: capsule_ = std::make_unique<btCapsuleShapeZ>(scaledRadius_, segment); break;
    case CapsuleDirection::Y:
    default: capsule_ = std::make_unique<btCapsuleShape>(scaledRadius_, segment); break;
  }
  return *capsule_;
}

bool CapsuleCollider::containsLocal(const Vec3& p) const {
  const int axis = std::clamp(static_cast<int>(direction), 0, 2);
  Vec3 nearest(0.0f);
  // The nearest point on the capsule's core segment; the point is inside when it is closer to that
  // than the radius, which covers the body and both caps with one test.
  nearest[axis] = std::clamp(p[axis], -scaledHalfSegment_, scaledHalfSegment_);
  const Vec3 d = p - nearest;
  return glm::dot(d, d) < scaledRadius_ * scaledRadius_;
}

// ---- MeshCollider ----

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() { leaveWorld(); }

void MeshCollider::describe(Describer<MeshCollider>& d) {
  d.summary("Static ground or walls from a mesh, for physics and ray casts");
  describeCollider(d);
  d.field("sharedMesh", &MeshCollider::sharedMesh)
      .doc("the mesh whose triangles it is made of; when set, vertices and triangles are not used")
      .field("vertices", &MeshCollider::vertices)
      .doc("without a mesh: the corner points, metres in the object's own axes")
      .field("triangles", &MeshCollider::triangles)
      .doc("without a mesh: three indices into vertices per triangle, counted from 0");
}

// Rebuilds the unscaled triangle tree. The old shapes go first, from the outermost inwards,
// because the scaled shape refers to the tree, the tree to the index array, and that to the two
// vectors refilled here.
void MeshCollider::buildMesh() {
  scaled_.reset();
  bvh_.reset();
  mesh_.reset();
  indices_.clear();
  // Bullet reads the arrays in place: keep copies that later edits of the fields cannot move.
  vertexData_ = sharedMesh ? sharedMesh->vertices : vertices;
  const auto count = static_cast<std::int64_t>(vertexData_.size());
  // Drops a whole triangle when one of its indices is out of range, as Bullet would read past the
  // vertices without checking.
  const auto add = [&](std::int64_t a, std::int64_t b, std::int64_t c) {
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) return;
    indices_.insert(indices_.end(), {static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
  };
  if (sharedMesh) {
    const auto& in = sharedMesh->indices;
    // One or two indices left over at the end are ignored: seven indices make two triangles.
    for (std::size_t i = 0; i + 2 < in.size(); i += 3) add(in[i], in[i + 1], in[i + 2]);
  } else {
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) add(triangles[i], triangles[i + 1], triangles[i + 2]);
  }
  if (indices_.empty()) {
    // No mesh given yet is not an error (code often sets it after adding the component).
    const bool given = sharedMesh ? !sharedMesh->indices.empty() : !triangles.empty();
    if (given) engine().log().warning(fmt::format("MeshCollider on '{}' has no valid triangles", object().path()));
    return;
  }
  // At least one triangle passed the range check, so vertexData_ has an element 0 to point at.
  // Neither vector may change size while this array is in use.
  mesh_ = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices_.size() / 3), indices_.data(),
                                                       static_cast<int>(3 * sizeof(int)), count, &vertexData_[0].x,
                                                       static_cast<int>(sizeof(Vec3)));
  bvh_ = std::make_unique<btBvhTriangleMeshShape>(mesh_.get(), true);
}

void MeshCollider::prepareShape() { buildMesh(); }

btCollisionShape& MeshCollider::buildShape(const Vec3& scale) {
  // Without valid triangles the collider still needs a shape to register with, so it gets one that
  // touches nothing.
  if (!bvh_) {
    if (!empty_) empty_ = std::make_unique<btEmptyShape>();
    return *empty_;
  }
  if (scale == Vec3(1.0f)) {
    scaled_.reset();
    return *bvh_;
  }
  // Wraps the existing tree instead of building another for this scale; bvh_ must therefore
  // outlive scaled_.
  scaled_ = std::make_unique<btScaledBvhTriangleMeshShape>(bvh_.get(), bt::toBt(scale));
  return *scaled_;
}

}  // namespace fernway
