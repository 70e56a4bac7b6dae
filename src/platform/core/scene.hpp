#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

class Engine;

// The objects of one loaded scene (or of a template, which is never live). A live scene runs
// its components' hooks; a scene being built or a template only holds objects and fields.
class Scene {
 public:
  Scene(Engine& engine, std::string name, int buildIndex);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  Engine& engine() const { return *engine_; }
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  bool live() const { return live_; }

  SceneObject& createObject(std::string name, Transform* parent = nullptr);
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
  std::vector<SceneObject*> roots() const;
  // Components in creation order.
  const std::vector<Component*>& components() const { return components_; }

  // By path from the root ("Rig/Head"), any active state; null when there is none.
  SceneObject* findPath(std::string_view path) const;
  // First object of that name, any active state.
  SceneObject* find(std::string_view name) const;
  // First active object with the tag.
  SceneObject* findWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  // First active, enabled component of class T.
  template <class T>
  T* findFirst() const {
    for (Component* c : components_) {
      if (c->destroyPending_ || !c->isActiveAndEnabled()) continue;
      if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> findAll() const {
    std::vector<T*> out;
    findAll(out);
    return out;
  }
  // The same into `out`, whose capacity a caller can keep from frame to frame.
  template <class T>
  void findAll(std::vector<T*>& out) const {
    out.clear();
    for (Component* c : components_) {
      if (c->destroyPending_ || !c->isActiveAndEnabled()) continue;
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
  }

 private:
  friend class Engine;
  friend class SceneObject;

  bool awakening() const { return live_ && awakeHeld_ == 0; }
  void removeObjects(const std::vector<SceneObject*>& doomed);

  Engine* engine_;
  std::string name_;
  int buildIndex_;
  bool live_ = false;
  int awakeHeld_ = 0;  // while > 0, new components wait to be awakened together
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Component*> components_;
  // For each frame hook, the components whose type has it, in creation order.
  std::array<std::vector<Component*>, kFrameHookCount> hooked_;

  void listHooks(Component& c);
  void unlistHooks(Component& c);
};

// The scenes the application can load, by name and build index.
class SceneList {
 public:
  // Fills a fresh scene, or says why it could not.
  using Builder = std::function<Result<void>(Scene& scene)>;
  struct Entry {
    std::string name;
    int buildIndex = 0;
    Builder build;
  };

  // Build indices follow the order of adding unless given.
  void add(std::string name, Builder build, int buildIndex = -1);
  const Entry* find(std::string_view name) const;
  const Entry* find(int buildIndex) const;
  const std::vector<Entry>& entries() const { return entries_; }
  void clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace fernway
