/*
 * Holds the fixed table of built-in shaders and the lists of properties they read. Shader::find
 * looks a shader up by name in the table, and property() then looks in that shader's own list.
 * Both are linear searches on the exact, case-sensitive name, and both hand out pointers into
 * static data, which callers may keep but not free.
 */
#include "platform/render/shader.hpp"

#include <array>

namespace fernway {

namespace {

// Shaders hold only a span over such an array, so it needs static storage to outlive them.
constexpr ShaderProperty kSkyProperties[] = {
    {"_TopColor", PropertyKind::Color},   {"_HorizonColor", PropertyKind::Color}, {"_BottomColor", PropertyKind::Color},
    {"_SunColor", PropertyKind::Color},   {"_CloudColor", PropertyKind::Color},   {"_Exponent", PropertyKind::Float},
    {"_CloudCover", PropertyKind::Float}, {"_CloudSpeed", PropertyKind::Float},   {"_Stars", PropertyKind::Float},
    {"_MainTex", PropertyKind::Texture},
};

// The plain surface and, with any of the metallic-roughness fields or maps, the physical one.
constexpr ShaderProperty kSurfaceProperties[] = {
    {"_Color", PropertyKind::Color},
    {"_EmisColor", PropertyKind::Color},
    {"_MainTex", PropertyKind::Texture},
    {"_Metallic", PropertyKind::Float},
    {"_Roughness", PropertyKind::Float},
    {"_NormalScale", PropertyKind::Float},
    {"_OcclusionStrength", PropertyKind::Float},
    {"_BumpMap", PropertyKind::Texture},
    {"_MetallicRoughnessMap", PropertyKind::Texture},
    {"_OcclusionMap", PropertyKind::Texture},
    {"_EmissionMap", PropertyKind::Texture},
};

constexpr ShaderProperty kWaterProperties[] = {
    {"_Color", PropertyKind::Color},          {"_ShallowColor", PropertyKind::Color},
    {"_WaveScale", PropertyKind::Float},      {"_WaveSpeed", PropertyKind::Float},
    {"_WaveDirection", PropertyKind::Vector}, {"_WaveStrength", PropertyKind::Float},
    {"_Reflectivity", PropertyKind::Float},
};

}  // namespace

const Shader* Shader::find(std::string_view name) {
  // Built on the first call and then shared. The flags are transparent, then unlit. The array size
  // has to grow with the list, and a row without a property array lists none, so property()
  // returns null for it.
  static const std::array<Shader, 9> kBuiltIn{{
      {"Standard", false, false, kSurfaceProperties},
      {"Standard (Transparent)", true, false, kSurfaceProperties},
      {"Unlit/Color", false, true},
      {"Unlit/Texture", false, true},
      {"Unlit/Transparent", true, true},
      {"Unlit/TransparentColor", true, true},
      {"Skybox/Gradient", false, true, kSkyProperties},
      {"Particles/Additive", true, true},
      // Blended: looking steeply down shows what lies under the water through its tint.
      {"Fernway/Water", true, false, kWaterProperties},
  }};
  for (const Shader& s : kBuiltIn) {
    if (s.name() == name) return &s;
  }
  return nullptr;
}

const ShaderProperty* Shader::property(std::string_view name) const {
  // For example, Skybox/Gradient gives the Float entry for "_Exponent" and null for "_Color".
  for (const ShaderProperty& p : properties_) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace fernway
