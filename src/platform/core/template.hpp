#pragma once

#include <string>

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

}  // namespace fernway
