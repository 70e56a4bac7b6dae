/*
 * Draws the text labels of the scene as textured triangles, taking glyphs from one atlas that
 * build uploads. For each visible label, draw looks up a cached vertex buffer under the label's
 * address, lays the text out again if an input of the layout has changed, and then issues one draw
 * call. purgeExpired drops the buffers of labels that are gone. Everything here needs the GL
 * context current, the destructor included.
 */
#include "gl/text.hpp"

#include <glm/gtc/type_ptr.hpp>

#include "gl/buffers.hpp"
#include "gl/gl_api.hpp"
#include "gl/material_shader.hpp"

namespace fernway::gl {

namespace {

constexpr float kTextDepthBias = 0.0004f;  // labels win over the panel they sit on

}  // namespace

TextPass::~TextPass() {
  for (auto& [key, t] : texts_) {
    glDeleteVertexArrays(1, &t.vao);
    glDeleteBuffers(1, &t.vbo);
  }
  glDeleteTextures(1, &atlas_);
}

void TextPass::build(const std::vector<std::string>& fonts, std::vector<std::string>& notes) {
  for (const std::string& path : fonts) {
    auto loaded = font_.load(path);
    if (loaded) break;
    notes.push_back(loaded.error());
  }
  // Without a font, atlas_ stays 0 and draw returns at once, so the failure costs the labels but
  // not the frame.
  if (!font_.loaded()) {
    notes.push_back("no font can be used: drawing without text");
    return;
  }
  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // Atlas rows are one byte per texel with no padding, while GL by default expects each row to
  // start on a multiple of 4 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasWidth, Font::kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
               font_.atlas().data());
  // The default filter expects mipmaps; with only level 0 uploaded the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void TextPass::bindAtlas() const {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
}

// erase returns the next entry, so the iterator moves on by itself only past entries that are
// kept.
void TextPass::purgeExpired() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.source) {
      ++it;
      continue;
    }
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    it = texts_.erase(it);
  }
}

void TextPass::draw(PassContext& context) {
  if (!font_.loaded()) return;
  const Camera& camera = *context.camera;
  const MaterialShader::Uniforms& u = context.shader.uniforms();
  glUniform1i(u.lit, 0);
  glUniform3f(u.emission, 0.0f, 0.0f, 0.0f);
  glUniform1f(u.fogDensity, 0.0f);
  glUniform1i(u.textureMode, MaterialShader::kGlyphs);
  glUniform1f(u.depthBias, kTextDepthBias);
  bindAtlas();
  for (Component* c : context.scene.components()) {
    auto* text = dynamic_cast<Text*>(c);
    if (!text || !text->isActiveAndEnabled() || text->text.empty()) continue;
    const Canvas* canvas = text->object().getComponentInParent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled()) continue;
    const int layer = text->object().layer();
    const Vec3 position = text->transform().position();
    if (!camera.cullingMask.contains(layer) ||
        glm::length(position - context.frame.cameraPosition) > camera.cullDistance(layer)) {
      continue;
    }
    // A label seen for the first time gets an empty entry whose vao of 0 forces the setup below.
    GpuText& g = texts_[text];
    // The key is a bare address, which a new label may take over from a destroyed one, so source
    // is compared too. Colour and transform are left out because they go in as uniforms: a moving
    // or fading label needs no new layout.
    if (!g.vao || g.source != text || g.text != text->text || g.fontSize != text->fontSize || g.size != text->size ||
        g.alignment != text->alignment) {
      if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        // Attribute pointers are recorded in the bound vertex array and refer to the buffer bound
        // at that moment, so both are bound first.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        setVertexAttributes();
      }
      g.source = text;
      g.text = text->text;
      g.fontSize = text->fontSize;
      g.size = text->size;
      g.alignment = text->alignment;
      glyphs_.clear();
      font_.layout(g.text, static_cast<float>(g.fontSize), g.size, g.alignment, glyphs_);
      glBindVertexArray(g.vao);
      uploadBuffer(GL_ARRAY_BUFFER, g.vbo, glyphs_.data(), glyphs_.size() * sizeof(Vertex), g.capacity);
      // Kept for later frames, as glyphs_ is scratch space that the next changed label overwrites.
      g.vertexCount = static_cast<int>(glyphs_.size());
      ++uploads_;
    }
    const Mat4 model = text->transform().localToWorldMatrix();
    const Color& color = text->color;
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniform4f(u.color, color.r, color.g, color.b, color.a);
    glBindVertexArray(g.vao);
    glDrawArrays(GL_TRIANGLES, 0, g.vertexCount);
  }
  // The shader is shared, so the bias must not leak into whatever is drawn next.
  glUniform1f(u.depthBias, 0.0f);
}

}  // namespace fernway::gl
