#pragma once

#include <span>
#include <string>
#include <string_view>

namespace fernway {

// What a material property holds, by the list of a material it is given in.
enum class PropertyKind { Color, Float, Vector, Texture };

// A property a shader reads from its material.
struct ShaderProperty {
  std::string_view name;
  PropertyKind kind;
};

// A built-in shader, known by name. The renderer decides how each one draws.
class Shader {
 public:
  // Null for a name no built-in shader carries.
  static const Shader* find(std::string_view name);

  const std::string& name() const { return name_; }
  // Draws with alpha blending (its colour's alpha is transparency).
  bool transparent() const { return transparent_; }
  // Ignores lights and fog.
  bool unlit() const { return unlit_; }
  // The properties it is known to read, so that one given as another kind can be refused; a
  // name it does not list may be given as anything.
  std::span<const ShaderProperty> properties() const { return properties_; }
  // Its property `name`; null when it does not list one.
  const ShaderProperty* property(std::string_view name) const;

  Shader(std::string name, bool transparent, bool unlit, std::span<const ShaderProperty> properties = {})
      : name_(std::move(name)), transparent_(transparent), unlit_(unlit), properties_(properties) {}

 private:
  std::string name_;
  bool transparent_;
  bool unlit_;
  std::span<const ShaderProperty> properties_;
};

}  // namespace fernway
