#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace fernway {

// Something a scene names from the asset library: a mesh, material, clip, template...
class Asset {
 public:
  explicit Asset(std::string name = {}) : name_(std::move(name)) {}
  virtual ~Asset() = default;
  Asset(const Asset&) = default;
  Asset& operator=(const Asset&) = default;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

template <class T>
using AssetRef = std::shared_ptr<T>;

}  // namespace fernway
