/*
 * Stores each pose relative to the parent and works out world values on demand by climbing the
 * parent chain. World setters convert into the parent's space first. Pose changes end in
 * markChanged, which flags the whole subtree and calls its watchers at once. setParent also
 * updates both sides of the parent-child link and refreshes the active state.
 */
#include "platform/core/transform.hpp"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene_object.hpp"

namespace fernway {

const Lifetime& Transform::lifetime() const { return object_->lifetime(); }

bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::find(std::string_view childName) const {
  for (Transform* child : children_) {
    if (child->object().name() == childName) return child;
  }
  return nullptr;
}

bool Transform::setParent(Transform* parent, bool keepWorldPose) {
  if (parent == parent_) return true;
  // isChildOf counts a transform as its own child, so this also refuses parenting to itself.
  if (parent && (parent->isChildOf(*this) || &parent->object().scene() != &object_->scene())) return false;
  // Read before relinking, since the world getters go through parent_.
  const Vec3 worldPosition = position();
  const Quat worldRotation = rotation();
  const Vec3 worldScale = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPose) {
    setPositionAndRotation(worldPosition, worldRotation);
    const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
    // Divides out the new parent's scale per axis: world scale 2 under a parent scale of 4 gives
    // local 0.5. A zero parent axis cannot be divided out, so the world value is stored as it is.
    localScale_ = Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                       parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                       parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
  }
  markChanged();
  object_->hierarchyChanged();
  return true;
}

void Transform::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  markChanged();
}

void Transform::setLocalRotation(const Quat& r) {
  localRotation_ = glm::normalize(r);
  markChanged();
}

void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  markChanged();
}

Vec3 Transform::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

// A per-axis product that leaves rotation out, so it is approximate below a rotated, unevenly
// scaled parent.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::setPosition(const Vec3& p) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  markChanged();
}

void Transform::setRotation(const Quat& r) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * r : r);
  markChanged();
}

void Transform::setPositionAndRotation(const Vec3& p, const Quat& r) {
  setPosition(p);
  setRotation(r);
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
  const Vec3 direction = target - position();
  if (glm::dot(direction, direction) < 1e-12f) return;
  setRotation(lookRotation(direction, worldUp));
}

Vec3 Transform::transformPoint(const Vec3& local) const { return position() + rotation() * (lossyScale() * local); }

// Undoes transformPoint in reverse order: offset, rotation, scale. With position (10, 0, 0), scale
// 2 and no rotation, world (14, 0, 0) gives (2, 0, 0). An axis of zero scale yields 0.
Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  const Vec3 s = lossyScale();
  const Vec3 unrotated = glm::inverse(rotation()) * (world - position());
  return {s.x != 0 ? unrotated.x / s.x : 0.0f, s.y != 0 ? unrotated.y / s.y : 0.0f,
          s.z != 0 ? unrotated.z / s.z : 0.0f};
}

Mat4 Transform::localToWorldMatrix() const {
  Mat4 m = glm::translate(Mat4(1.0f), position());
  m = m * glm::mat4_cast(rotation());
  return glm::scale(m, lossyScale());
}

void Transform::markChanged() {
  hasChanged_ = true;
  // next_ is read after the callback, so a watcher that removed itself there would cut the walk
  // short.
  for (TransformWatcher* w = watchers_; w; w = w->next_) w->transformChanged();
  for (Transform* child : children_) child->markChanged();
}

void Transform::addWatcher(TransformWatcher& watcher) {
  watcher.next_ = watchers_;
  watchers_ = &watcher;
}

void Transform::removeWatcher(TransformWatcher& watcher) {
  // Walks the links rather than the nodes, so the head needs no special case; an unlisted watcher
  // changes nothing.
  for (TransformWatcher** w = &watchers_; *w; w = &(*w)->next_) {
    if (*w == &watcher) {
      *w = watcher.next_;
      watcher.next_ = nullptr;
      return;
    }
  }
}

}  // namespace fernway
