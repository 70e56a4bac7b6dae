/*
 * Holds a scene's objects, finds them by scanning from the front of the list, and copies object
 * trees. The scene owns its objects through objects_, while components_ and the hook lists hold
 * bare pointers that must be dropped before the objects die. A tree copy takes two passes over one
 * shared table: the first builds the copies and records which original became which, the second
 * remaps their fields with those pairs.
 */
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

// Inactive objects and those pending destruction are included.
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

// For "Rig/Head", first is "Rig" and rest is "Head", which the loop resolves one segment at a
// time. If a root of the right name lacks the remaining path, the search moves on to the next root
// of that name. A trailing slash leaves rest empty, so "Rig/" finds Rig itself.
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

void Scene::listHooks(Component& c) {
  for (std::size_t h = 0; h < kFrameHookCount; ++h) {
    if (c.hooks_ & (1u << h)) hooked_[h].push_back(&c);
  }
}

// Relies on hooks_ still holding the mask listHooks used; a bit cleared in between would leave a
// stale pointer in that list.
void Scene::unlistHooks(Component& c) {
  for (std::size_t h = 0; h < kFrameHookCount; ++h) {
    if (c.hooks_ & (1u << h)) std::erase(hooked_[h], &c);
  }
}

// isGone reads object_ from each component, so the pointer lists are filtered first; erasing from
// objects_ destroys the components and comes last. Descendants go only if doomed lists them too.
void Scene::removeObjects(const std::vector<SceneObject*>& doomed) {
  const std::unordered_set<const SceneObject*> gone(doomed.begin(), doomed.end());
  const auto isGone = [&](Component* c) { return gone.contains(c->object_); };
  std::erase_if(components_, isGone);
  for (auto& list : hooked_) std::erase_if(list, isGone);
  std::erase_if(objects_, [&](const std::unique_ptr<SceneObject>& o) { return gone.contains(o.get()); });
}

void SceneList::add(std::string name, Builder build, int buildIndex) {
  // A negative index becomes the current entry count: after a single entry added with index 5, the
  // next default is 1. Duplicates are accepted, and find returns the earlier one.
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

namespace {

SceneObject& copyInto(const SceneObject& source, Scene& target, Transform* parent, RemapTable& table,
                      std::vector<Component*>& created) {
  SceneObject& copy = target.createObject(source.name(), parent);
  copy.setTag(source.tag());
  copy.setLayer(source.layer());
  copy.setActive(source.activeSelf());
  copy.transform().setLocalPosition(source.transform().localPosition());
  copy.transform().setLocalRotation(source.transform().localRotation());
  copy.transform().setLocalScale(source.transform().localScale());
  table.objects[&source] = &copy;
  for (const auto& original : source.components()) {
    const TypeInfo& type = original->typeInfo();
    // The skipped component gets no table entry; the rest of the tree is still copied.
    if (!type.create) {
      target.engine().log().error(fmt::format("{} on '{}' cannot be copied", type.name, source.path()));
      continue;
    }
    std::unique_ptr<Component> fresh = type.create();
    // Fields and the enabled flag are set before attach, since attaching in a live scene can run
    // hooks.
    copyFields(type, *original, *fresh);
    fresh->setEnabled(original->enabled());
    Component& attached = copy.attach(std::move(fresh));
    table.components[original.get()] = &attached;
    created.push_back(&attached);
  }
  for (Transform* child : source.transform().children())
    copyInto(child->object(), target, &copy.transform(), table, created);
  return copy;
}

}  // namespace

SceneObject& copyObjectTree(const SceneObject& source, Scene& target, Transform* parent,
                            std::vector<Component*>* created) {
  RemapTable table;
  std::vector<Component*> own;
  std::vector<Component*>& components = created ? *created : own;
  SceneObject& root = copyInto(source, target, parent, table, components);
  // Waits until the whole tree exists, because a field may refer to something copied later.
  // Components already in a caller's list are remapped too.
  for (Component* c : components) remapFields(c->typeInfo(), *c, table);
  return root;
}

// root_ is created through store_, so store_ must be declared ahead of it.
Template::Template(Engine& engine, std::string name)
    : Asset(name), store_(engine, name, -1), root_(&store_.createObject(name)) {}

}  // namespace fernway
