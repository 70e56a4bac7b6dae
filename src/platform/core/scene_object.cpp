/*
 * Registers components with their object, scene and engine, and keeps the cached
 * activeInHierarchy_ flag in step with the tree. A change of active flag or parent enters at one
 * object and is passed down to its descendants.
 */
#include "platform/core/scene_object.hpp"

#include "platform/core/engine.hpp"

namespace fernway {

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

Engine& SceneObject::engine() const { return scene_->engine(); }

// Out-of-range values, such as -1 or kLayerCount, become layer 0.
void SceneObject::setLayer(int layer) { layer_ = layer >= 0 && layer < kLayerCount ? layer : 0; }

std::string SceneObject::path() const {
  std::string out = name_;
  for (const Transform* t = transform_.parent(); t; t = t->parent()) out = t->object().name() + "/" + out;
  return out;
}

Component& SceneObject::attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  // object_ and hooks_ are set first because listHooks reads the mask, and the engine is told
  // last, once every list holds the component.
  c.object_ = this;
  c.hooks_ = c.frameHooks();
  components_.push_back(std::move(component));
  scene_->components_.push_back(&c);
  scene_->listHooks(c);
  engine().componentAttached(c);
  return c;
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActive();
}

void SceneObject::hierarchyChanged() { refreshActive(); }

void SceneObject::refreshActive() {
  const Transform* parent = transform_.parent();
  const bool now = activeSelf_ && (!parent || parent->object().activeInHierarchy_);
  const bool changed = now != activeInHierarchy_;
  // Stored before the engine refreshes the components and before the children, which read their
  // parent's flag. The loops use indices, so a vector that grows during a call does not invalidate
  // them.
  activeInHierarchy_ = now;
  if (changed) {
    for (std::size_t i = 0; i < components_.size(); ++i) engine().refreshEnabled(*components_[i]);
  }
  for (std::size_t i = 0; i < transform_.children().size(); ++i) {
    transform_.children()[i]->object().refreshActive();
  }
}

int SceneObject::sendMessage(std::string_view method, const Value& argument) {
  int received = 0;
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    const MethodInfo* m = c.typeInfo().findMethod(method);
    if (!m) continue;
    // Counted before the guarded call, whatever its outcome.
    ++received;
    engine().guard(c, method, [&] { m->invoke(c, argument); });
  }
  return received;
}

}  // namespace fernway
