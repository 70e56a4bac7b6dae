#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/asset.hpp"
#include "platform/math/math.hpp"
#include "platform/render/shader.hpp"

namespace fernway {

// RGBA8 pixels made in code or loaded by the asset library.
class Texture : public Asset {
 public:
  Texture(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
      : Asset(std::move(name)), width_(width), height_(height), rgba_(std::move(rgba)) {}
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> rgba_;
};

// A shader with named properties. "_Color" is the main colour, "_MainTex" the main texture,
// "_EmisColor" the emission colour. Copying a material makes an independent instance.
class Material : public Asset {
 public:
  explicit Material(const Shader* shader = nullptr, std::string name = {});

  const Shader* shader() const { return shader_; }
  void setShader(const Shader* shader) { shader_ = shader, ++version_; }

  Color color() const { return getColor("_Color"); }
  void setColor(const Color& c) { setColor("_Color", c); }

  void setColor(std::string_view property, const Color& c);
  // White when the property was never set.
  Color getColor(std::string_view property) const;
  bool hasColor(std::string_view property) const;
  void setFloat(std::string_view property, float v);
  float getFloat(std::string_view property, float fallback = 0.0f) const;
  void setVector(std::string_view property, const Vec4& v);
  Vec4 getVector(std::string_view property) const;
  void setTexture(std::string_view property, std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> getTexture(std::string_view property) const;
  bool hasTexture(std::string_view property) const;
  void setTextureOffset(std::string_view property, const Vec2& offset);
  Vec2 getTextureOffset(std::string_view property) const;
  void setTextureScale(std::string_view property, const Vec2& scale);
  Vec2 getTextureScale(std::string_view property) const;

  std::shared_ptr<Texture> mainTexture() const { return getTexture("_MainTex"); }

  // Grows with every change, so a renderer can tell when to refresh what it keeps.
  std::uint64_t version() const { return version_; }
  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

 private:
  template <class Map, class V>
  void put(Map& map, std::string_view property, const V& value);

  const Shader* shader_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Vec4, std::less<>> vectors_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
  std::map<std::string, Vec2, std::less<>> offsets_;
  std::map<std::string, Vec2, std::less<>> scales_;
  std::uint64_t version_ = 0;
};

}  // namespace fernway
