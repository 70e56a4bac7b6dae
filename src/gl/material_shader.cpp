/*
 * Compiles one surface shader into many builds and picks the cheapest one that fits each draw.
 * build makes the programs, beginFrame loads the frame's view, light and shadow values into each
 * of them, and applyMaterial then chooses a build and sets the material's values before the mesh
 * is drawn. Uniform values belong to the program they were set on, so the code tracks the program
 * in use in current_, and setters such as setColor and setModel write to that one. Texture unit 0
 * is left active between steps, because texture uploads bind on whichever unit is active.
 */
#include "gl/material_shader.hpp"

#include <iterator>

#include <glm/gtc/type_ptr.hpp>

#include "gl/gl_api.hpp"

namespace fernway::gl {

namespace {

constexpr int kShadowUnit = 3;  // the texture unit the shadow map sits on, clear of the main texture's
// The physical surface's maps, after the shadow map.
constexpr int kNormalUnit = 4, kMetalRoughUnit = 5, kOcclusionUnit = 6, kEmissionUnit = 7;

// The material properties that make a surface physical, and its maps with their units.
constexpr const char* kPhysicalFloats[] = {"_Metallic", "_Roughness"};
struct PhysicalMap {
  const char* property;
  int unit;
};
// isPhysical and applyPhysical both walk this table. A map added here also needs its sampler
// uniform pointed at its unit in setFrameUniforms.
constexpr PhysicalMap kPhysicalMaps[] = {{"_BumpMap", kNormalUnit},
                                         {"_MetallicRoughnessMap", kMetalRoughUnit},
                                         {"_OcclusionMap", kOcclusionUnit},
                                         {"_EmissionMap", kEmissionUnit}};

unsigned onePixelTexture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint8_t pixel[4] = {r, g, b, 255};
  unsigned id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  // The default minifying filter reads mipmaps, and without them the texture would be incomplete;
  // nearest needs just the one level.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return id;
}

// The source with `defines` set after its #version line.
std::string withDefines(const char* source, const std::string& defines) {
  std::string s = source;
  // GLSL wants #version ahead of the defines, so they go in after the first newline. In a source
  // with no newline, npos + 1 wraps to 0 and they go to the front.
  s.insert(s.find('\n') + 1, defines);
  return s;
}

}  // namespace

bool MaterialShader::isPhysical(const Material* material) {
  if (!material) return false;
  // Presence counts, not the value: a material with _Metallic set to 0 is still physical.
  for (const char* property : kPhysicalFloats) {
    if (material->floats().contains(property)) return true;
  }
  for (const PhysicalMap& map : kPhysicalMaps) {
    if (material->hasTexture(map.property)) return true;
  }
  return false;
}

// Leaves out full_, which callers handle themselves. It does visit the shadowed Vegetation slots
// that build never fills, so a visitor has to cope with a program id of 0; glDeleteProgram ignores
// it.
template <class Visit>
void MaterialShader::forEachVariant(Visit visit) {
  for (auto& vertices : meshes_) {
    for (auto& texturing : vertices) {
      for (Variant& v : texturing) visit(v);
    }
  }
  for (auto& vertices : physical_) {
    for (Variant& v : vertices) visit(v);
  }
}

MaterialShader::~MaterialShader() {
  glDeleteProgram(full_.program.id);
  forEachVariant([](Variant& v) { glDeleteProgram(v.program.id); });
  glDeleteTextures(1, &white_);
  glDeleteTextures(1, &flatNormal_);
}

Result<void> MaterialShader::buildVariant(Variant& variant, const std::string& vertexSource,
                                          const std::string& fragmentSource) {
  auto built = buildProgram(vertexSource.c_str(), fragmentSource.c_str());
  if (!built) return Failure{built.error()};
  variant.program = built.value();
  const Program& p = variant.program;
  // Filled by position, so this list must keep the exact order of the members of Uniforms;
  // swapping two entries still compiles but sends values to the wrong uniforms. A uniform that a
  // build does not have gets a negative location, which setFrameUniforms tests for and glUniform
  // ignores when it is -1.
  variant.u = {p.location("uModel"),          p.location("uNormalMatrix"),
               p.location("uViewProjection"), p.location("uTextureScaleOffset"),
               p.location("uDepthBias"),      p.location("uColor"),
               p.location("uEmission"),       p.location("uTexture"),
               p.location("uTextureMode"),    p.location("uLit"),
               p.location("uSunDirection"),   p.location("uSunColor"),
               p.location("uAmbient"),        p.location("uCameraPosition"),
               p.location("uFogDensity"),     p.location("uFogColor"),
               p.location("uTime"),           p.location("uSway"),
               p.location("uFade"),           p.location("uShadowMap"),
               p.location("uWorldToShadow"),  p.location("uShadowParams"),
               p.location("uShadowSpread"),   p.location("uSurface"),
               p.location("uSkyUp"),          p.location("uSkyDown"),
               p.location("uNormalMap"),      p.location("uMetalRoughMap"),
               p.location("uOcclusionMap"),   p.location("uEmissionMap")};
  return {};
}

// Stops at the first program that fails and returns its error. On success there are 21 surface
// programs: the full one, 6 Single, 6 Instanced, 2 Vegetation and 6 physical, besides the water
// shader's own.
Result<void> MaterialShader::build() {
  if (auto built = buildVariant(full_, kSurfaceVertex, kSurfaceFragment); !built) return built;
  if (auto built = water_.build(); !built) return built;
  const char* const vertexDefines[] = {"", "#define INSTANCED\n", "#define INSTANCED\n#define VEGETATION\n"};
  const char* const textureDefines[] = {"#define MAIN_TEXTURE\n", "#define UNTEXTURED\n"};
  const char* const shadowDefines[] = {"", "#define SHADOWS\n", "#define SHADOWS\n#define SOFT_SHADOWS\n"};
  for (int vertices = 0; vertices < 3; ++vertices) {
    for (int texturing = 0; texturing < 2; ++texturing) {
      const int shadowKinds = vertices == static_cast<int>(Vertices::Vegetation) ? 1 : 3;
      for (int shadows = 0; shadows < shadowKinds; ++shadows) {
        // The vertex stage gets the same SHADOWS define for hard and soft shadows; only the
        // fragment stage is told which kind it is.
        const std::string vertex =
            withDefines(kSurfaceVertex, std::string(vertexDefines[vertices]) + (shadows ? "#define SHADOWS\n" : ""));
        const std::string fragment =
            withDefines(kSurfaceFragment, std::string(textureDefines[texturing]) + shadowDefines[shadows]);
        if (auto built = buildVariant(meshes_[vertices][texturing][shadows], vertex, fragment); !built) return built;
      }
    }
  }
  // Stops at 2 because plants have no physical build. There is no textured and untextured pair
  // either: applyPhysical binds white where the main texture is missing.
  for (int vertices = 0; vertices < 2; ++vertices) {
    for (int shadows = 0; shadows < 3; ++shadows) {
      const std::string vertex =
          withDefines(kSurfaceVertex, std::string("#define PHYSICAL\n") + vertexDefines[vertices] +
                                          (shadows ? "#define SHADOWS\n" : ""));
      const std::string fragment =
          withDefines(kSurfaceFragment, std::string("#define PHYSICAL\n") + shadowDefines[shadows]);
      if (auto built = buildVariant(physical_[vertices][shadows], vertex, fragment); !built) return built;
    }
  }
  white_ = onePixelTexture(255, 255, 255);
  // In the usual normal map encoding, c * 2 - 1, these bytes give about (0, 0, 1): 128 / 255 * 2 -
  // 1 is roughly 0.004.
  flatNormal_ = onePixelTexture(128, 128, 255);
  return {};
}

void MaterialShader::use(Variant& variant) {
  // Skipping the bind is right only while current_ matches what GL has bound. Code that binds
  // another program must restore this one, as drawMesh does after water, or be followed by
  // beginFrame or beginFlat, which bind without asking.
  if (current_ == &variant) return;
  current_ = &variant;
  glUseProgram(variant.program.id);
}

const MaterialShader::Uniforms& MaterialShader::uniforms() {
  use(full_);
  return full_.u;
}

// The program that `u` came from must already be in use, since glUniform writes to the bound
// program.
void MaterialShader::setFrameUniforms(const Uniforms& u, const FrameState& frame) {
  glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
  glUniform3f(u.sunDirection, frame.sunDirection.x, frame.sunDirection.y, frame.sunDirection.z);
  glUniform3f(u.sunColor, frame.sunColor.x, frame.sunColor.y, frame.sunColor.z);
  glUniform3f(u.ambient, frame.ambient.x, frame.ambient.y, frame.ambient.z);
  glUniform3f(u.cameraPosition, frame.cameraPosition.x, frame.cameraPosition.y, frame.cameraPosition.z);
  glUniform3f(u.fogColor, frame.fogColor.x, frame.fogColor.y, frame.fogColor.z);
  glUniform1i(u.texture, 0);
  glUniform1f(u.depthBias, 0.0f);
  // The neutral scale that untextured draws rely on; drawMesh and endInstanced return to it after
  // a textured material.
  glUniform4f(u.textureScaleOffset, 1.0f, 1.0f, 0.0f, 0.0f);
  glUniform1f(u.time, frame.time);
  // Only builds with the uSurface uniform, the physical ones, take the sky colours and the extra
  // map units.
  if (u.surface >= 0) {
    glUniform3f(u.skyUp, frame.skyUp.x, frame.skyUp.y, frame.skyUp.z);
    glUniform3f(u.skyDown, frame.skyDown.x, frame.skyDown.y, frame.skyDown.z);
    glUniform1i(u.normalMap, kNormalUnit);
    glUniform1i(u.metalRoughMap, kMetalRoughUnit);
    glUniform1i(u.occlusionMap, kOcclusionUnit);
    glUniform1i(u.emissionMap, kEmissionUnit);
  }
  const ShadowState& shadow = frame.shadow;
  // Without a shadow map the old values stay in place, which does no harm because applyMaterial
  // then picks builds without shadows.
  if (u.shadowMap < 0 || !shadow.texture) return;
  glUniform1i(u.shadowMap, kShadowUnit);
  glUniformMatrix4fv(u.worldToShadow, 1, GL_FALSE, glm::value_ptr(shadow.worldToShadow));
  glUniform4f(u.shadowParams, shadow.normalOffset, shadow.strength, shadow.fadeStart, shadow.fadeEnd);
  glUniform1f(u.shadowSpread, shadow.spread);
}

void MaterialShader::beginFrame(const FrameState& frame) {
  // Other passes use programs of their own in between: bind afresh.
  forEachVariant([&frame](Variant& v) {
    if (!v.program.id) return;
    glUseProgram(v.program.id);
    setFrameUniforms(v.u, frame);
  });
  if (frame.shadow.texture) {
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, frame.shadow.texture);
    // Back to unit 0, or the next texture upload would replace the shadow map's binding.
    glActiveTexture(GL_TEXTURE0);
  }
  // Bound directly rather than through use(), which would do nothing if current_ were already
  // full_ while GL had another program bound. Coming last, it leaves the full program ready for
  // lines and text.
  glUseProgram(full_.program.id);
  current_ = &full_;
  setFrameUniforms(full_.u, frame);
}

void MaterialShader::beginFlat(const Mat4& viewProjection) {
  glUseProgram(full_.program.id);
  current_ = &full_;
  const Uniforms& u = full_.u;
  const Mat4 identity(1.0f);
  // This replaces the view that beginFrame gave the full program, and the fog density below goes
  // to 0 as well. Drawing in the world through this program again needs the frame's values set
  // again.
  glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(identity));
  glUniformMatrix4fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(identity));
  glUniform1i(u.lit, 0);
  glUniform1i(u.textureMode, kNoTexture);
  glUniform3f(u.emission, 0.0f, 0.0f, 0.0f);
  glUniform1f(u.fogDensity, 0.0f);
  glUniform1f(u.depthBias, 0.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void MaterialShader::setColor(const Color& color) {
  glUniform4f(current_->u.color, color.r, color.g, color.b, color.a);
}

void MaterialShader::setTextureMode(TextureMode mode) {
  // The current build may be one that never samples a texture, so any mode that needs one moves to
  // the full program. A colour set earlier on another build does not come along.
  if (mode != kNoTexture) use(full_);
  glUniform1i(current_->u.textureMode, mode);
}

void MaterialShader::useMaterial(const Material* material, bool allowLight, const FrameState& frame, GpuCache& cache) {
  // Passing false keeps this on the full program, even for a physical material, so callers can go
  // on to set that program's uniforms.
  applyMaterial(material, allowLight, false, frame, cache);
}

void MaterialShader::applyMaterial(const Material* material, bool allowLight, bool mayUseUntextured,
                                   const FrameState& frame, GpuCache& cache, Vertices vertices) {
  const Shader* shader = material ? material->shader() : nullptr;
  const bool lit = allowLight && (!shader || !shader->unlit());
  // Blended shaders take their colour from a tint when they have one (glows, mist, effects).
  const bool tinted = material && shader && shader->transparent() && material->hasColor("_TintColor");
  const Color color = tinted     ? material->getColor("_TintColor")
                      : material ? material->color()
                                 : Color(0.8f, 0.8f, 0.8f, 1.0f);
  const Color emission =
      material && material->hasColor("_EmisColor") ? material->getColor("_EmisColor") : Color::black();
  // Fetched before anything is bound for the draw, since a first request uploads and binds. It is
  // 0 for a missing or unusable texture, and the material is then drawn as untextured.
  const unsigned texture = material ? cache.texture(material->mainTexture()) : 0;
  const bool plants = vertices == Vertices::Vegetation;
  // Indexes the last dimension of the build arrays: 0 none, 1 hard, 2 soft. Any one of receiving
  // switched off, an unlit surface, a frame without a shadow map or a plant gives 0.
  const int shadows = !receiveShadows_ || !lit || !frame.shadow.texture || plants ? 0 : frame.shadow.soft ? 2 : 1;
  const bool physical = !plants && mayUseUntextured && isPhysical(material);
  if (physical) {
    // `vertices` can only be 0 or 1 here, as plants were ruled out above, so it stays inside
    // physical_'s two rows.
    use(physical_[static_cast<int>(vertices)][shadows]);
  } else if (vertices == Vertices::Single && !mayUseUntextured) {
    use(full_);
  } else {
    use(meshes_[static_cast<int>(vertices)][texture ? 0 : 1][shadows]);
  }
  // Read after use(), so that the values below go to the build just chosen.
  const Uniforms& u = current_->u;
  glUniform1i(u.lit, lit ? 1 : 0);
  glUniform4f(u.color, color.r, color.g, color.b, color.a);
  glUniform3f(u.emission, emission.r, emission.g, emission.b);
  glUniform1f(u.fogDensity, lit ? frame.fogDensity : 0.0f);
  glUniform1i(u.textureMode, texture ? kMainTexture : kNoTexture);
  if (texture) {
    const Vec2 scale = material->getTextureScale("_MainTex"), offset = material->getTextureOffset("_MainTex");
    glUniform4f(u.textureScaleOffset, scale.x, scale.y, offset.x, offset.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  if (physical) applyPhysical(*material, cache);
}

void MaterialShader::applyPhysical(const Material& material, GpuCache& cache) {
  const Uniforms& u = current_->u;
  // A field the material leaves out falls back to a rough, non-metal surface: metallic 0 and the
  // other three 1.
  glUniform4f(u.surface, material.getFloat("_Metallic", 0.0f), material.getFloat("_Roughness", 1.0f),
              material.getFloat("_NormalScale", 1.0f), material.getFloat("_OcclusionStrength", 1.0f));
  // Made first: an upload binds on the active unit.
  unsigned maps[std::size(kPhysicalMaps)];
  for (std::size_t i = 0; i < std::size(kPhysicalMaps); ++i) {
    maps[i] = cache.texture(material.getTexture(kPhysicalMaps[i].property));
    if (!maps[i]) maps[i] = kPhysicalMaps[i].unit == kNormalUnit ? flatNormal_ : white_;
  }
  // applyMaterial already bound this on unit 0, but uploading one of the maps may have replaced it
  // there, so it is looked up again and rebound at the end.
  const unsigned base = cache.texture(material.mainTexture());
  for (std::size_t i = 0; i < std::size(kPhysicalMaps); ++i) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + kPhysicalMaps[i].unit));
    glBindTexture(GL_TEXTURE_2D, maps[i]);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, base ? base : white_);
}

void MaterialShader::setModel(const Mat4& model) {
  const Uniforms& u = current_->u;
  // The inverse transpose keeps normals perpendicular under uneven scaling. Stretching x by 2
  // turns the edge (1, -1, 0) into (2, -1, 0) and the normal (1, 1, 0) into (0.5, 1, 0), and their
  // dot product is still 0.
  const Mat4 normalMatrix = glm::transpose(glm::inverse(model));
  glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(model));
  glUniformMatrix4fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
}

void MaterialShader::drawMesh(const GpuMesh& mesh, const Material* material, const Mat4& model, const FrameState& frame,
                              GpuCache& cache) {
  if (WaterShader::draws(material)) {
    water_.draw(mesh, *material, model, frame, cache);
    // Water binds its own program without changing current_, so a later use() of the same build
    // would skip the bind and draw with the water program.
    glUseProgram(current_->program.id);
    return;
  }
  // Must come before setModel, which writes the matrices to whichever build this selects.
  applyMaterial(material, true, true, frame, cache);
  setModel(model);
  glBindVertexArray(mesh.vao);
  glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
  // The next material without a texture must not inherit this one's scale.
  if (material && material->mainTexture()) glUniform4f(current_->u.textureScaleOffset, 1.0f, 1.0f, 0.0f, 0.0f);
}

void MaterialShader::useInstanced(Vertices vertices, const Material* material, const FrameState& frame,
                                  GpuCache& cache) {
  // No setModel follows, because these builds read the model matrix from the instance attributes.
  applyMaterial(material, true, true, frame, cache, vertices);
}

void MaterialShader::setSway(const Vec3& lean, float speed, float fadeStart, float fadeEnd) {
  // Call after useInstanced with Vegetation, as the values go to the build in use at that moment.
  const Uniforms& u = current_->u;
  glUniform4f(u.sway, lean.x, lean.y, lean.z, speed);
  glUniform2f(u.fade, fadeStart, fadeEnd);
}

void MaterialShader::endInstanced(const Material* material) {
  // Resets only the build in use, so call it before another material switches the program.
  if (material && material->mainTexture()) glUniform4f(current_->u.textureScaleOffset, 1.0f, 1.0f, 0.0f, 0.0f);
}

}  // namespace fernway::gl
