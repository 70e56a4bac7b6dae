#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/core/ref.hpp"
#include "platform/math/math.hpp"

namespace fernway {

class SceneObject;

// Told at once of every change of the transform it watches, or of an ancestor's. A watcher
// removes itself before it or the transform goes. (Physics uses this to follow moved static
// colliders without polling every one each step.)
class TransformWatcher {
 public:
  TransformWatcher() = default;
  TransformWatcher(const TransformWatcher&) = delete;
  TransformWatcher& operator=(const TransformWatcher&) = delete;
  virtual ~TransformWatcher() = default;
  // Must not add or remove watchers of the transform.
  virtual void transformChanged() = 0;

 private:
  friend class Transform;
  TransformWatcher* next_ = nullptr;
};

// Position, rotation and scale of a scene object, local to its parent.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : object_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& object() const { return *object_; }
  const Lifetime& lifetime() const;

  // Hierarchy. Re-parenting keeps the world pose unless told otherwise; a parent that would make
  // a cycle, or that lives in another scene, is refused (returns false).
  Transform* parent() const { return parent_; }
  bool setParent(Transform* parent, bool keepWorldPose = true);
  const std::vector<Transform*>& children() const { return children_; }
  Transform* root();
  bool isChildOf(const Transform& ancestor) const;
  Transform* find(std::string_view childName) const;

  // Local pose.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& r);
  void setLocalScale(const Vec3& s);
  Vec3 localEulerAngles() const { return toEuler(localRotation_); }
  void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(fromEuler(degrees)); }

  // World pose.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& r);
  void setPositionAndRotation(const Vec3& p, const Quat& r);
  Vec3 eulerAngles() const { return toEuler(rotation()); }
  void setEulerAngles(const Vec3& degrees) { setRotation(fromEuler(degrees)); }

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }

  // Turns the forward axis towards a world point, keeping the up axis near `worldUp`.
  void lookAt(const Vec3& target, const Vec3& worldUp = kUp);
  void translate(const Vec3& worldOffset) { setPosition(position() + worldOffset); }
  // Rotates about the world axes by Euler degrees (Z, X, Y).
  void rotateWorld(const Vec3& degrees) { setRotation(fromEuler(degrees) * rotation()); }

  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
  Mat4 localToWorldMatrix() const;

  // Set by every change of this transform or an ancestor; nothing clears it but its reader.
  bool hasChanged() const { return hasChanged_; }
  void setHasChanged(bool changed) { hasChanged_ = changed; }

  void addWatcher(TransformWatcher& watcher);
  void removeWatcher(TransformWatcher& watcher);

 private:
  friend class Engine;
  void markChanged();
  void removeChild(Transform& child) { std::erase(children_, &child); }

  SceneObject* object_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  bool hasChanged_ = true;
  TransformWatcher* watchers_ = nullptr;  // an intrusive list: watching allocates nothing
};

}  // namespace fernway
