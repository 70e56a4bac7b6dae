#pragma once

#include <string>
#include <vector>

#include "platform/core/asset.hpp"
#include "platform/core/scene.hpp"

namespace fernway {

// A designer-made object tree of which copies are created. It lives outside every scene and
// its components never run.
class Template : public Asset {
 public:
  Template(Engine& engine, std::string name);
  SceneObject& root() { return *root_; }
  const SceneObject& root() const { return *root_; }
  Scene& objects() { return store_; }

 private:
  Scene store_;
  SceneObject* root_;
};

// Copies an object tree into `target` under `parent`: fresh components with their described
// fields copied and references inside the tree remapped to the copies. The components are not
// awakened; `created` (when given) receives them in creation order.
SceneObject& copyObjectTree(const SceneObject& source, Scene& target, Transform* parent,
                            std::vector<Component*>* created = nullptr);

}  // namespace fernway
