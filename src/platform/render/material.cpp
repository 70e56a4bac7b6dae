/*
 * Stores a material's values by property name, with a separate map for each kind, so one name can
 * hold a texture, an offset and a scale at once. Setters go through put, which writes the map and
 * advances the version. Most getters go through lookup, which returns a fallback for a missing
 * name and adds no entry.
 */
#include "platform/render/material.hpp"

namespace fernway {

// The shader is kept as a plain pointer that the material never frees, so it must outlive the
// material.
Material::Material(const Shader* shader, std::string name) : Asset(std::move(name)), shader_(shader) {}

template <class Map, class V>
void Material::put(Map& map, std::string_view property, const V& value) {
  // Looking up first keeps a steady-state write free of allocation.
  if (auto it = map.find(property); it != map.end()) {
    it->second = value;
  } else {
    map.emplace(std::string(property), value);
  }
  // Runs on overwrites too, even with an equal value: setting 0.5 twice raises the version by two.
  ++version_;
}

namespace {
template <class Map, class V>
V lookup(const Map& map, std::string_view property, const V& fallback) {
  const auto it = map.find(property);
  return it == map.end() ? fallback : it->second;
}
}  // namespace

void Material::setColor(std::string_view property, const Color& c) { put(colors_, property, c); }
Color Material::getColor(std::string_view property) const { return lookup(colors_, property, Color::white()); }
bool Material::hasColor(std::string_view property) const { return colors_.find(property) != colors_.end(); }
void Material::setFloat(std::string_view property, float v) { put(floats_, property, v); }
float Material::getFloat(std::string_view property, float fallback) const {
  return lookup(floats_, property, fallback);
}
void Material::setVector(std::string_view property, const Vec4& v) { put(vectors_, property, v); }
Vec4 Material::getVector(std::string_view property) const { return lookup(vectors_, property, Vec4(0.0f)); }
void Material::setTexture(std::string_view property, std::shared_ptr<Texture> texture) {
  put(textures_, property, std::move(texture));
}
std::shared_ptr<Texture> Material::getTexture(std::string_view property) const {
  return lookup(textures_, property, std::shared_ptr<Texture>());
}
// A name set to a null texture stays in the map but counts as having none, unlike hasColor, where
// presence is enough.
bool Material::hasTexture(std::string_view property) const {
  const auto it = textures_.find(property);
  return it != textures_.end() && it->second;
}
void Material::setTextureOffset(std::string_view property, const Vec2& offset) { put(offsets_, property, offset); }
Vec2 Material::getTextureOffset(std::string_view property) const { return lookup(offsets_, property, Vec2(0.0f)); }
void Material::setTextureScale(std::string_view property, const Vec2& scale) { put(scales_, property, scale); }
Vec2 Material::getTextureScale(std::string_view property) const { return lookup(scales_, property, Vec2(1.0f)); }

}  // namespace fernway
