#pragma once

#include <string>

#include "gl/frame.hpp"
#include "gl/gpu_cache.hpp"
#include "gl/programs.hpp"
#include "gl/water.hpp"
#include "platform/render/material.hpp"

namespace fernway::gl {

// The one program that draws surfaces: meshes, lines, text and overlay quads, lit by the sun,
// the ambient light and fog, or unlit; plain, textured or as glyph coverage. Meshes draw through
// builds of it that sample their material's texture once or, without one, never, which costs far
// less per fragment on a software rasteriser; everything else uses the full program. Meshes that
// receive the sun's shadow use builds that sample the frame's shadow map once (hard shadows) or
// four times (soft). Materials with metallic-roughness fields or maps draw through physical builds
// (isPhysical). Water meshes draw through a program of their own (water.hpp).
class MaterialShader {
 public:
  // How the texture on unit 0 is used.
  enum TextureMode { kNoTexture = 0, kMainTexture = 1, kGlyphs = 2 };

  // Where each vertex's model matrix comes from: a uniform per draw, or per instance from the
  // attributes of gl/instancing.hpp (plants also sway, fade and take their tint).
  enum class Vertices { Single = 0, Instanced = 1, Vegetation = 2 };

  struct Uniforms {
    int model, normalMatrix, viewProjection, textureScaleOffset, depthBias, color, emission, texture, textureMode, lit,
        sunDirection, sunColor, ambient, cameraPosition, fogDensity, fogColor, time, sway, fade, shadowMap,
        worldToShadow, shadowParams, shadowSpread, surface, skyUp, skyDown, normalMap, metalRoughMap, occlusionMap,
        emissionMap;
  };

  // Whether `material` sets any of the physical surface's fields (metallic, roughness or one of
  // its maps): such a material draws through the physical builds, lit with specular light and the
  // sky's gradient; any other keeps the plain diffuse look.
  static bool isPhysical(const Material* material);

  MaterialShader() = default;
  MaterialShader(const MaterialShader&) = delete;
  MaterialShader& operator=(const MaterialShader&) = delete;
  ~MaterialShader();

  // False with the compiler's message in `error`.
  Result<void> build();
  // The full program's uniforms, that program in use.
  const Uniforms& uniforms();

  // Uses the program with the frame's view and lighting, no depth bias and an unscaled texture.
  void beginFrame(const FrameState& frame);
  // Uses the program unlit, without fog, texture or depth bias, through `viewProjection` with
  // an identity model, alpha-blended over the image: for flat drawing in screen or overlay space.
  void beginFlat(const Mat4& viewProjection);
  void setColor(const Color& color);
  void setTextureMode(TextureMode mode);
  // Whether the meshes drawn next show the frame's sun shadows (when lit and the frame has any).
  void setReceiveShadows(bool receive) { receiveShadows_ = receive; }
  // The material's colour, emission and main texture; lit unless `allowLight` is false or its
  // shader is unlit. Null draws plain light grey.
  void useMaterial(const Material* material, bool allowLight, const FrameState& frame, GpuCache& cache);
  // Sets the model matrix and its normal matrix.
  void setModel(const Mat4& model);
  void drawMesh(const GpuMesh& mesh, const Material* material, const Mat4& model, const FrameState& frame,
                GpuCache& cache);
  // Uses the material lit through the instanced build of `vertices`; the caller binds the
  // instances and draws.
  void useInstanced(Vertices vertices, const Material* material, const FrameState& frame, GpuCache& cache);
  // For Vegetation draws: the lean per metre of height squared along the wind, the sway's speed,
  // and the distances where plants begin to shrink and where none is left.
  void setSway(const Vec3& lean, float speed, float fadeStart, float fadeEnd);
  // After the instanced draws of `material`: the next material must not inherit its texture's scale.
  void endInstanced(const Material* material);

 private:
  struct Variant {
    Program program;
    Uniforms u{};
  };
  Result<void> buildVariant(Variant& variant, const std::string& vertexSource, const std::string& fragmentSource);
  // useMaterial; a draw that sets its own model matrix next may go through the untextured build.
  void applyMaterial(const Material* material, bool allowLight, bool mayUseUntextured, const FrameState& frame,
                     GpuCache& cache, Vertices vertices = Vertices::Single);
  void use(Variant& variant);
  static void setFrameUniforms(const Uniforms& u, const FrameState& frame);
  // Binds a physical material's maps (the missing ones' stand-ins) and sets its factors.
  void applyPhysical(const Material& material, GpuCache& cache);
  template <class Visit>
  void forEachVariant(Visit visit);

  Variant full_;
  // The builds meshes draw through, by [Vertices][textured, untextured][no shadows, hard, soft].
  // Plants take no shadows, so their shadowed builds are not made.
  Variant meshes_[3][2][3];
  // The physical builds, by [Single, Instanced][no shadows, hard, soft].
  Variant physical_[2][3];
  // What a physical material's missing maps sample: white, and a flat normal.
  unsigned white_ = 0, flatNormal_ = 0;
  Variant* current_ = &full_;
  WaterShader water_;
  bool receiveShadows_ = false;
};

}  // namespace fernway::gl
