#include "platform/core/scene.hpp"

#include <algorithm>
#include <unordered_set>

#include "platform/core/engine.hpp"
#include "platform/core/template.hpp"

namespace fernway {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

SceneObject& Scene::createObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject& object = *objects_.back();
  if (parent) object.transform().setParent(parent, false);
  return object;
}

std::vector<SceneObject*> Scene::roots() const {
  std::vector<SceneObject*> out;
  for (const auto& o : objects_) {
    if (!o->transform().parent()) out.push_back(o.get());
  }
  return out;
}

SceneObject* Scene::find(std::string_view name) const {
  for (const auto& o : objects_) {
    if (o->name() == name && !o->destroyPending()) return o.get();
  }
  return nullptr;
}

SceneObject* Scene::findPath(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& o : objects_) {
    if (o->transform().parent() || o->name() != first || o->destroyPending()) continue;
    Transform* t = &o->transform();
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    while (t && !rest.empty()) {
      const auto next = rest.find('/');
      t = t->find(rest.substr(0, next));
      rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    if (t) return &t->object();
  }
  return nullptr;
}

SceneObject* Scene::findWithTag(std::string_view tag) const {
  for (const auto& o : objects_) {
    if (o->compareTag(tag) && o->activeInHierarchy() && !o->destroyPending()) return o.get();
  }
  return nullptr;
}

std::vector<SceneObject*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (const auto& o : objects_) {
    if (o->compareTag(tag) && o->activeInHierarchy() && !o->destroyPending()) out.push_back(o.get());
  }
  return out;
}

void Scene::removeObjects(const std::vector<SceneObject*>& doomed) {
  const std::unordered_set<const SceneObject*> gone(doomed.begin(), doomed.end());
  std::erase_if(components_, [&](Component* c) { return gone.contains(c->object_); });
  std::erase_if(objects_, [&](const std::unique_ptr<SceneObject>& o) { return gone.contains(o.get()); });
}

void SceneList::add(std::string name, Builder build, int buildIndex) {
  const int index = buildIndex >= 0 ? buildIndex : static_cast<int>(entries_.size());
  entries_.push_back({std::move(name), index, std::move(build)});
}

const SceneList::Entry* SceneList::find(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& e : entries_) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

const SceneList::Entry* SceneList::find(int buildIndex) const {
  for (const auto& e : entries_) {
    if (e.buildIndex == buildIndex) return &e;
  }
  return nullptr;
}

Template::Template(Engine& engine, std::string name)
    : Asset(name), store_(engine, name, -1), root_(&store_.createObject(name)) {}

}  // namespace fernway
