#pragma once

#include <string>

#include "gl/frame.hpp"
#include "gl/gpu_cache.hpp"
#include "gl/programs.hpp"
#include "gl/water.hpp"
#include "platform/render/material.hpp"

namespace fernway::gl {

// The one program that draws surfaces: meshes, lines, text and overlay quads, lit by the sun,
// the ambient light and fog, or unlit; plain, textured or as glyph coverage. Materials without a
// texture draw their meshes through a build of it that never samples one, which costs far less
// per fragment on a software rasteriser; everything else uses the full program. Surfaces that
// receive the sun's shadow use builds of both that sample the frame's shadow map once (hard
// shadows) or four times (soft). Water meshes draw through a program of their own (water.hpp).
class MaterialShader {
 public:
  // How the texture on unit 0 is used.
  enum TextureMode { kNoTexture = 0, kMainTexture = 1, kGlyphs = 2 };

  struct Uniforms {
    int model, normalMatrix, viewProjection, textureScaleOffset, depthBias, color, emission, texture, textureMode, lit,
        sunDirection, sunColor, ambient, cameraPosition, fogDensity, fogColor, shadowMap, worldToShadow, shadowParams,
        shadowSpread;
  };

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

 private:
  struct Variant {
    Program program;
    Uniforms u{};
  };
  Result<void> buildVariant(Variant& variant, const std::string& defines);
  // useMaterial; a draw that sets its own model matrix next may go through the untextured build.
  void applyMaterial(const Material* material, bool allowLight, bool mayUseUntextured, const FrameState& frame,
                     GpuCache& cache);
  void use(Variant& variant);
  static void setFrameUniforms(const Uniforms& u, const FrameState& frame);

  Variant full_;
  Variant untextured_;
  // Builds that sample the sun's shadow map, by [soft][untextured].
  Variant shadowed_[2][2];
  Variant* current_ = &full_;
  WaterShader water_;
  bool receiveShadows_ = false;
};

}  // namespace fernway::gl
