#include "platform/render/shader.hpp"

#include <array>

namespace fernway {

const Shader* Shader::find(std::string_view name) {
  static const std::array<Shader, 8> kBuiltIn{{
      {"Standard", false, false},
      {"Standard (Transparent)", true, false},
      {"Unlit/Color", false, true},
      {"Unlit/Texture", false, true},
      {"Unlit/Transparent", true, true},
      {"Unlit/TransparentColor", true, true},
      {"Skybox/Gradient", false, true},
      {"Particles/Additive", true, true},
  }};
  for (const Shader& s : kBuiltIn) {
    if (s.name() == name) return &s;
  }
  return nullptr;
}

}  // namespace fernway
