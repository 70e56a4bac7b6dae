#pragma once

#include <string>
#include <string_view>

namespace fernway {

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

  Shader(std::string name, bool transparent, bool unlit)
      : name_(std::move(name)), transparent_(transparent), unlit_(unlit) {}

 private:
  std::string name_;
  bool transparent_;
  bool unlit_;
};

}  // namespace fernway
