#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/reflection.hpp"
#include "platform/core/transform.hpp"
#include "platform/math/math.hpp"
#include "platform/render/mesh.hpp"

class btCollisionShape;
class btCollisionObject;
class btBoxShape;
class btSphereShape;
class btCapsuleShape;
class btBvhTriangleMeshShape;
class btScaledBvhTriangleMeshShape;
class btTriangleIndexVertexArray;
class btEmptyShape;

namespace fernway {

class PhysicsWorld;
class Rigidbody;

// A collision shape on a scene object. Without a Rigidbody above it the collider is static, but
// it follows its transform when that moves. The object's scale applies to the shape.
// Shape fields are read when the collider is enabled; call refresh() after changing them.
class Collider : public Component {
 public:
  bool isTrigger = false;

  Collider();
  ~Collider() override;

  // The Rigidbody this collider is part of (the nearest enabled one on its object or above).
  Rigidbody* attachedRigidbody() const { return body_; }
  // Re-reads the shape fields and the trigger flag.
  void refresh();
  // Whether a point in the shape's own space (its centre at the origin) lies inside the shape.
  virtual bool containsLocal(const Vec3& point) const = 0;

  void onEnable() override;
  void onDisable() override;

 protected:
  template <class C>
  static void describeCollider(Describer<C>& d) {
    d.field("isTrigger", static_cast<bool C::*>(&C::isTrigger))
        .doc("a trigger: nothing is blocked by it, it reports what enters, stays in and leaves it");
  }
  // The shape at this (positive) scale, centred on its own origin; owned by the collider.
  virtual btCollisionShape& buildShape(const Vec3& scale) = 0;
  // Offset of the shape's origin from the object's, in the object's unscaled local space.
  virtual Vec3 shapeCenter() const { return Vec3(0.0f); }
  // Called when the collider registers, before buildShape.
  virtual void prepareShape() {}
  // Static triangle meshes never join a body.
  virtual bool canJoinBody() const { return true; }
  // Leaves the world at once. Every concrete collider calls it in its destructor, before the
  // shape it owns goes.
  void leaveWorld();

 private:
  friend class PhysicsWorld;
  friend class Rigidbody;
  friend class CharacterController;

  PhysicsWorld* world_ = nullptr;
  Rigidbody* body_ = nullptr;
  btCollisionShape* shape_ = nullptr;
  std::unique_ptr<btCollisionObject> object_;  // static and trigger colliders, character controllers
  std::uint64_t serial_ = 0;                   // registration order: sorts events deterministically
  std::size_t listSlot_ = 0;                   // its place in the world's list while a scene unloads
  bool character_ = false;
  // Standalone colliders: the pose last given to object_, and whether the transform has changed
  // since (its watcher says so).
  Vec3 syncedPosition_{0.0f};
  Quat syncedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 syncedScale_{1.0f};
  bool moved_ = false;
  struct Watch final : TransformWatcher {
    Collider* owner = nullptr;
    void transformChanged() override;
  } watch_;
};

class BoxCollider : public Collider {
  FERNWAY_COMPONENT(BoxCollider)
 public:
  Vec3 center{0.0f};
  Vec3 size{1.0f};

  BoxCollider();
  ~BoxCollider() override;
  static void describe(Describer<BoxCollider>& d);
  bool containsLocal(const Vec3& point) const override;

 protected:
  btCollisionShape& buildShape(const Vec3& scale) override;
  Vec3 shapeCenter() const override { return center; }

 private:
  std::unique_ptr<btBoxShape> box_;
  Vec3 halfExtents_{0.5f};
};

class SphereCollider : public Collider {
  FERNWAY_COMPONENT(SphereCollider)
 public:
  Vec3 center{0.0f};
  float radius = 0.5f;

  SphereCollider();
  ~SphereCollider() override;
  static void describe(Describer<SphereCollider>& d);
  bool containsLocal(const Vec3& point) const override;

 protected:
  btCollisionShape& buildShape(const Vec3& scale) override;
  Vec3 shapeCenter() const override { return center; }

 private:
  std::unique_ptr<btSphereShape> sphere_;
  float scaledRadius_ = 0.5f;
};

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };
FERNWAY_ENUM(CapsuleDirection, X, Y, Z)

// A capsule along one local axis; `height` is the whole length, end caps included.
class CapsuleCollider : public Collider {
  FERNWAY_COMPONENT(CapsuleCollider)
 public:
  Vec3 center{0.0f};
  float radius = 0.5f;
  float height = 2.0f;
  CapsuleDirection direction = CapsuleDirection::Y;

  CapsuleCollider();
  ~CapsuleCollider() override;
  static void describe(Describer<CapsuleCollider>& d);
  bool containsLocal(const Vec3& point) const override;

 protected:
  btCollisionShape& buildShape(const Vec3& scale) override;
  Vec3 shapeCenter() const override { return center; }

 private:
  std::unique_ptr<btCapsuleShape> capsule_;
  float scaledRadius_ = 0.5f;
  float scaledHalfSegment_ = 0.5f;
};

// A static triangle mesh in the object's local space: `sharedMesh` when set, else `vertices` with
// `triangles` (three indices each). It never joins a Rigidbody. Rays hit only front faces: those whose normal, cross(b
// - a, c - a), faces the ray's origin.
class MeshCollider : public Collider {
  FERNWAY_COMPONENT(MeshCollider)
 public:
  std::shared_ptr<Mesh> sharedMesh;
  std::vector<Vec3> vertices;
  std::vector<int> triangles;

  MeshCollider();
  ~MeshCollider() override;
  static void describe(Describer<MeshCollider>& d);
  bool containsLocal(const Vec3&) const override { return false; }

 protected:
  btCollisionShape& buildShape(const Vec3& scale) override;
  void prepareShape() override;
  bool canJoinBody() const override { return false; }

 private:
  void buildMesh();

  std::vector<Vec3> vertexData_;
  std::vector<int> indices_;  // the valid triangles
  std::unique_ptr<btTriangleIndexVertexArray> mesh_;
  std::unique_ptr<btBvhTriangleMeshShape> bvh_;
  std::unique_ptr<btScaledBvhTriangleMeshShape> scaled_;
  std::unique_ptr<btEmptyShape> empty_;
};

}  // namespace fernway
