#include "gl/renderer.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "gl/gl_api.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/overlay.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/xr/camera_rig.hpp"

namespace fernway::gl {

namespace {

constexpr std::int64_t kPurgeInterval = 600;  // frames between sweeps of GPU copies whose asset died
constexpr float kTextDepthBias = 0.0004f;     // labels win over the panel they sit on

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

void setAttributes() {
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
}

// Uploads into a buffer that grows only when the data outgrows it.
void upload(GLenum target, unsigned buffer, const void* data, std::size_t bytes, std::size_t& capacity) {
  glBindBuffer(target, buffer);
  if (bytes > capacity) {
    capacity = std::max(bytes, capacity * 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
  }
  if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

Mat4 viewOf(const Transform& t) {
  // Our axes are left-handed (+Z forward); GL looks down −Z, so the view flips Z.
  const Mat4 world = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

std::shared_ptr<Mesh> makeBox(const Vec3& size) {
  auto mesh = std::make_shared<Mesh>("HandMarker");
  const Vec3 h = size * 0.5f;
  const Vec3 axes[3] = {kRight, kUp, kForward};
  for (int a = 0; a < 3; ++a) {
    for (float sign : {-1.0f, 1.0f}) {
      const Vec3 n = axes[a] * sign;
      const Vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
      const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
      for (const Vec2& c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
        mesh->vertices.push_back((n + u * c.x + v * c.y) * h);
        mesh->normals.push_back(n);
        mesh->uv.push_back(c * 0.5f + 0.5f);
      }
      mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  }
  return mesh;
}

}  // namespace

Result<std::unique_ptr<GlRenderer>> GlRenderer::create(Surface& surface) {
  std::unique_ptr<GlRenderer> r(new GlRenderer(surface));
  if (auto made = r->init(); !made) return Failure{made.error()};
  return r;
}

Result<void> GlRenderer::init() {
  const std::pair<Program*, std::array<const char*, 2>> programs[] = {
      {&surfaceProgram_, {kSurfaceVertex, kSurfaceFragment}},
      {&skyProgram_, {kSkyVertex, kSkyFragment}},
      {&postProgram_, {kPostVertex, kPostFragment}}};
  for (const auto& [program, sources] : programs) {
    auto built = buildProgram(sources[0], sources[1]);
    if (!built) return Failure{built.error()};
    *program = built.value();
  }
  if (auto loaded = font_.load(Font::kDefaultPath); !loaded) return loaded;
  const Program& p = surfaceProgram_;
  u_ = {p.location("uModel"), p.location("uNormalMatrix"), p.location("uViewProjection"),
        p.location("uTextureScaleOffset"), p.location("uDepthBias"), p.location("uColor"), p.location("uEmission"),
        p.location("uTexture"), p.location("uTextureMode"), p.location("uLit"), p.location("uSunDirection"),
        p.location("uSunColor"), p.location("uAmbient"), p.location("uCameraPosition"), p.location("uFogDensity"),
        p.location("uFogColor")};
  const Program& k = skyProgram_;
  sky_ = {k.location("uInverseViewProjection"), k.location("uTop"), k.location("uHorizon"), k.location("uBottom"),
          k.location("uExponent"), k.location("uSunDirection"), k.location("uSunColor"), k.location("uGradient"),
          k.location("uTextured"), k.location("uHalfTexel")};
  const Program& q = postProgram_;
  post_ = {q.location("uScene"), q.location("uLookup"), q.location("uGrade"), q.location("uSlices")};

  glGenTextures(1, &fontTexture_);
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasWidth, Font::kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
               font_.atlas().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glGenVertexArrays(1, &emptyVao_);
  glGenVertexArrays(1, &scratchVao_);
  glGenBuffers(1, &scratchVbo_);
  glBindVertexArray(scratchVao_);
  glBindBuffer(GL_ARRAY_BUFFER, scratchVbo_);
  setAttributes();
  glBindVertexArray(0);
  scratch_.reserve(4096);
  opaque_.reserve(1024);
  transparent_.reserve(256);

  handMesh_ = makeBox({0.05f, 0.04f, 0.12f});
  handMaterial_ = Material(Shader::find("Standard"), "HandMarker");
  handMaterial_.setColor({0.93f, 0.80f, 0.68f, 1.0f});
  return {};
}

GlRenderer::~GlRenderer() {
  for (auto& [key, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [key, t] : textures_) glDeleteTextures(1, &t.id);
  for (auto& [key, t] : texts_) {
    glDeleteVertexArrays(1, &t.vao);
    glDeleteBuffers(1, &t.vbo);
  }
  glDeleteTextures(1, &fontTexture_);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteVertexArrays(1, &scratchVao_);
  glDeleteBuffers(1, &scratchVbo_);
  glDeleteFramebuffers(1, &sceneFramebuffer_);
  glDeleteFramebuffers(1, &windowCopy_);
  glDeleteRenderbuffers(1, &windowCopyColor_);
  glDeleteRenderbuffers(1, &windowCopyDepth_);
  glDeleteTextures(1, &sceneColor_);
  glDeleteRenderbuffers(1, &sceneDepth_);
  glDeleteProgram(surfaceProgram_.id);
  glDeleteProgram(skyProgram_.id);
  glDeleteProgram(postProgram_.id);
}

Camera* GlRenderer::viewCamera(Scene& scene) {
  Camera* first = nullptr;
  for (Component* c : scene.components()) {
    if (auto* rig = dynamic_cast<CameraRig*>(c); rig && rig->isActiveAndEnabled()) {
      const Transform* eye = rig->centerEyeAnchor.get();
      Camera* camera = eye ? eye->object().getComponent<Camera>() : nullptr;
      if (camera && camera->isActiveAndEnabled()) return camera;
    }
    auto* camera = dynamic_cast<Camera*>(c);
    if (!camera || !camera->isActiveAndEnabled()) continue;
    if (!first || (camera->object().compareTag("MainCamera") && !first->object().compareTag("MainCamera"))) {
      first = camera;
    }
  }
  return first;
}

void GlRenderer::ensureTarget(int width, int height) {
  if (width == targetWidth_ && height == targetHeight_ && sceneFramebuffer_) return;
  if (!sceneFramebuffer_) {
    glGenFramebuffers(1, &sceneFramebuffer_);
    glGenTextures(1, &sceneColor_);
    glGenRenderbuffers(1, &sceneDepth_);
  }
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  targetWidth_ = width;
  targetHeight_ = height;
}

void GlRenderer::sceneLoaded(Engine&, Scene&) {
  purgeExpired();
  handsSearched_ = false;
}

void GlRenderer::purgeExpired() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (!it->second.source.expired()) {
      ++it;
      continue;
    }
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    it = meshes_.erase(it);
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (!it->second.source.expired()) {
      ++it;
      continue;
    }
    glDeleteTextures(1, &it->second.id);
    it = textures_.erase(it);
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.source) {
      ++it;
      continue;
    }
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    it = texts_.erase(it);
  }
  framesSincePurge_ = 0;
}

const GlRenderer::GpuMesh* GlRenderer::gpuMesh(const std::shared_ptr<Mesh>& mesh) {
  if (!mesh || mesh->indices.empty() || mesh->vertices.empty()) return nullptr;
  GpuMesh& g = meshes_[mesh.get()];
  const bool sameAsset = !g.source.expired() && g.source.lock() == mesh;
  if (sameAsset && g.version == mesh->version() && g.vao) return &g;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  g.source = mesh;
  g.version = mesh->version();
  scratch_.clear();
  const std::size_t n = mesh->vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    Vertex v;
    v.position = mesh->vertices[i];
    v.normal = i < mesh->normals.size() ? mesh->normals[i] : kUp;
    v.uv = i < mesh->uv.size() ? mesh->uv[i] : Vec2(0.0f);
    v.color = i < mesh->colors.size() ? mesh->colors[i] : Color::white();
    scratch_.push_back(v);
  }
  // Indices past the vertices would read outside the buffer: such a triangle is dropped.
  std::vector<std::uint32_t> indices;
  const std::vector<std::uint32_t>* drawn = &mesh->indices;
  if (std::any_of(mesh->indices.begin(), mesh->indices.end(), [n](std::uint32_t i) { return i >= n; })) {
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      const std::uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
      if (a < n && b < n && c < n) indices.insert(indices.end(), {a, b, c});
    }
    drawn = &indices;
  }
  glBindVertexArray(g.vao);
  upload(GL_ARRAY_BUFFER, g.vbo, scratch_.data(), scratch_.size() * sizeof(Vertex), g.vertexCapacity);
  setAttributes();
  upload(GL_ELEMENT_ARRAY_BUFFER, g.ibo, drawn->data(), drawn->size() * sizeof(std::uint32_t), g.indexCapacity);
  glBindVertexArray(0);
  g.indexCount = static_cast<int>(drawn->size() / 3 * 3);
  ++stats_.uploads;
  return &g;
}

unsigned GlRenderer::gpuTexture(const std::shared_ptr<Texture>& texture) {
  if (!texture) return 0;
  const auto expected = static_cast<std::size_t>(texture->width()) * static_cast<std::size_t>(texture->height()) * 4;
  if (texture->width() <= 0 || texture->height() <= 0 || texture->rgba().size() < expected) return 0;
  GpuTexture& g = textures_[texture.get()];
  if (g.id && !g.source.expired() && g.source.lock() == texture) return g.id;
  if (!g.id) glGenTextures(1, &g.id);
  g.source = texture;
  glBindTexture(GL_TEXTURE_2D, g.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texture->rgba().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  ++stats_.uploads;
  return g.id;
}

void GlRenderer::useMaterial(const Material* material, bool allowLight) {
  const Shader* shader = material ? material->shader() : nullptr;
  const bool lit = allowLight && (!shader || !shader->unlit());
  const Color color = material ? material->color() : Color(0.8f, 0.8f, 0.8f, 1.0f);
  const Color emission = material && material->hasColor("_EmisColor") ? material->getColor("_EmisColor") : Color::black();
  glUniform1i(u_.lit, lit ? 1 : 0);
  glUniform4f(u_.color, color.r, color.g, color.b, color.a);
  glUniform3f(u_.emission, emission.r, emission.g, emission.b);
  glUniform1f(u_.fogDensity, lit ? frame_.fogDensity : 0.0f);
  const unsigned texture = material ? gpuTexture(material->mainTexture()) : 0;
  glUniform1i(u_.textureMode, texture ? 1 : 0);
  if (texture) {
    const Vec2 scale = material->getTextureScale("_MainTex"), offset = material->getTextureOffset("_MainTex");
    glUniform4f(u_.textureScaleOffset, scale.x, scale.y, offset.x, offset.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
}

void GlRenderer::render(Engine& engine) {
  stats_ = {};
  if (++framesSincePurge_ >= kPurgeInterval) purgeExpired();
  const int w = surface_.width(), h = surface_.height();
  if (w <= 0 || h <= 0) return;
  Camera* camera = viewCamera(engine.scene());
  camera_ = camera;
  lookup_ = gradingLookup(engine.log(), camera);
  // Without grading the scene is drawn straight into the final image.
  if (lookup_) {
    ensureTarget(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer_);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, composeFramebuffer());
  }
  glViewport(0, 0, w, h);
  rendered_ = true;
  if (!camera) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  drawScene(engine, *camera);
}

std::shared_ptr<Texture> GlRenderer::gradingLookup(Log& log, const Camera* camera) {
  const ColorGrading* grading = camera ? camera->getComponent<ColorGrading>() : nullptr;
  if (!grading || !grading->isActiveAndEnabled() || !grading->lookupTexture) return nullptr;
  const Texture& strip = *grading->lookupTexture;
  if (strip.width() != strip.height() * strip.height()) {
    if (&strip != rejectedLookup_) {
      log.warning("The colour-grading lookup texture " + strip.name() +
                  " is not a strip of N slices of N x N texels; the image is not graded");
      rejectedLookup_ = &strip;
    }
    return nullptr;
  }
  return gpuTexture(grading->lookupTexture) ? grading->lookupTexture : nullptr;
}

void GlRenderer::drawScene(Engine& engine, Camera& camera) {
  Scene& scene = engine.scene();
  const Transform& eye = camera.transform();
  const float aspect = static_cast<float>(surface_.width()) / static_cast<float>(std::max(surface_.height(), 1));
  const float nearPlane = std::max(camera.nearClipPlane, 1e-4f);
  const float farPlane = std::max(camera.farClipPlane, nearPlane * 2.0f);
  const Mat4 projection = glm::perspective(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)), aspect,
                                           nearPlane, farPlane);
  const Mat4 view = viewOf(eye);
  frame_.viewProjection = projection * view;
  frame_.cameraPosition = eye.position();

  const RenderSettings* settings = RenderSettings::find(scene);
  frame_.ambient = settings ? rgb(settings->ambientLight) : Vec3(0.21f, 0.23f, 0.26f);
  frame_.fogDensity = settings && settings->fog ? std::max(settings->fogDensity, 0.0f) : 0.0f;
  frame_.fogColor = settings ? rgb(settings->fogColor) : Vec3(0.5f);
  frame_.sunColor = Vec3(0.0f);
  for (Component* c : scene.components()) {
    auto* light = dynamic_cast<Light*>(c);
    if (!light || !light->isActiveAndEnabled()) continue;
    frame_.sunDirection = glm::normalize(light->direction());
    frame_.sunColor = rgb(light->color) * std::max(light->intensity, 0.0f);
    break;
  }

  const Color& bg = camera.backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (camera.clearFlags == CameraClear::Skybox && settings && settings->skybox) {
    drawSky(*settings->skybox, view, projection);
  }

  opaque_.clear();
  transparent_.clear();
  for (Component* c : scene.components()) {
    auto* renderer = dynamic_cast<MeshRenderer*>(c);
    if (!renderer || !renderer->isActiveAndEnabled()) continue;
    const int layer = renderer->object().layer();
    if (!camera.cullingMask.contains(layer)) continue;
    auto* filter = renderer->getComponent<MeshFilter>();
    if (!filter) continue;
    const GpuMesh* mesh = gpuMesh(filter->sharedMesh);
    if (!mesh) continue;
    DrawItem item{mesh, renderer->drawnMaterial(), renderer->transform().localToWorldMatrix(), 0.0f};
    item.distance = glm::length(Vec3(item.model[3]) - frame_.cameraPosition);
    if (item.distance > camera.cullDistance(layer)) {
      ++stats_.culled;
      continue;
    }
    const Shader* shader = item.material ? item.material->shader() : nullptr;
    const bool transparent = shader && shader->transparent();
    (transparent ? transparent_ : opaque_).push_back(item);
  }
  std::sort(transparent_.begin(), transparent_.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

  glUseProgram(surfaceProgram_.id);
  glUniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, glm::value_ptr(frame_.viewProjection));
  glUniform3f(u_.sunDirection, frame_.sunDirection.x, frame_.sunDirection.y, frame_.sunDirection.z);
  glUniform3f(u_.sunColor, frame_.sunColor.x, frame_.sunColor.y, frame_.sunColor.z);
  glUniform3f(u_.ambient, frame_.ambient.x, frame_.ambient.y, frame_.ambient.z);
  glUniform3f(u_.cameraPosition, frame_.cameraPosition.x, frame_.cameraPosition.y, frame_.cameraPosition.z);
  glUniform3f(u_.fogColor, frame_.fogColor.x, frame_.fogColor.y, frame_.fogColor.z);
  glUniform1i(u_.texture, 0);
  glUniform1f(u_.depthBias, 0.0f);
  glUniform4f(u_.textureScaleOffset, 1.0f, 1.0f, 0.0f, 0.0f);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  for (const DrawItem& item : opaque_) drawItem(item);
  drawHandMarkers(scene);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const DrawItem& item : transparent_) drawItem(item);
  drawLines(scene, camera);
  drawTexts(scene, camera);
  glDepthMask(GL_TRUE);
  stats_.meshesDrawn = static_cast<int>(opaque_.size() + transparent_.size());
}

void GlRenderer::drawItem(const DrawItem& item) {
  useMaterial(item.material, true);
  const Mat4 normalMatrix = glm::transpose(glm::inverse(item.model));
  glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(item.model));
  glUniformMatrix4fv(u_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
  glBindVertexArray(item.mesh->vao);
  glDrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
  if (item.material && item.material->mainTexture()) {
    glUniform4f(u_.textureScaleOffset, 1.0f, 1.0f, 0.0f, 0.0f);
  }
}

void GlRenderer::drawSky(const Material& skybox, const Mat4& view, const Mat4& projection) {
  Mat4 rotationOnly = view;
  rotationOnly[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
  const Mat4 inverse = glm::inverse(projection * rotationOnly);
  // A gradient of colours, a gradient texture (_MainTex), or else one colour.
  const bool gradient = skybox.hasColor("_TopColor") || skybox.hasColor("_HorizonColor");
  const Color top = gradient ? skybox.getColor("_TopColor") : skybox.color();
  const Color horizon = gradient ? skybox.getColor("_HorizonColor") : skybox.color();
  const Color bottom = skybox.hasColor("_BottomColor") ? skybox.getColor("_BottomColor") : horizon;
  const Color sun = skybox.hasColor("_SunColor") ? skybox.getColor("_SunColor") : Color::black();
  glUseProgram(skyProgram_.id);
  glUniformMatrix4fv(sky_.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3f(sky_.top, top.r, top.g, top.b);
  glUniform3f(sky_.horizon, horizon.r, horizon.g, horizon.b);
  glUniform3f(sky_.bottom, bottom.r, bottom.g, bottom.b);
  glUniform1f(sky_.exponent, std::max(skybox.getFloat("_Exponent", 0.6f), 0.01f));
  glUniform3f(sky_.sunDirection, frame_.sunDirection.x, frame_.sunDirection.y, frame_.sunDirection.z);
  glUniform3f(sky_.sunColor, sun.r, sun.g, sun.b);
  const std::shared_ptr<Texture> gradientTexture = skybox.mainTexture();
  const unsigned texture = gradientTexture ? gpuTexture(gradientTexture) : 0;
  glUniform1i(sky_.textured, texture ? 1 : 0);
  if (texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(sky_.gradient, 0);
    glUniform1f(sky_.halfTexel, 0.5f / static_cast<float>(gradientTexture->height()));
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlRenderer::drawScratch(unsigned mode, const Vertex* vertices, std::size_t count) {
  if (count == 0) return;
  glBindVertexArray(scratchVao_);
  upload(GL_ARRAY_BUFFER, scratchVbo_, vertices, count * sizeof(Vertex), scratchCapacity_);
  glDrawArrays(mode, 0, static_cast<GLsizei>(count));
}

void GlRenderer::drawLines(Scene& scene, const Camera& camera) {
  const Mat4 identity(1.0f);
  glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(identity));
  glUniformMatrix4fv(u_.normalMatrix, 1, GL_FALSE, glm::value_ptr(identity));
  for (Component* c : scene.components()) {
    auto* line = dynamic_cast<LineRenderer*>(c);
    if (!line || !line->isActiveAndEnabled() || line->positions.size() < 2) continue;
    const int layer = line->object().layer();
    if (!camera.cullingMask.contains(layer)) continue;
    scratch_.clear();
    const std::size_t n = line->positions.size();
    const float half = std::max(line->width, 0.0f) * 0.5f;
    for (std::size_t i = 0; i < n; ++i) {
      const Vec3 p = line->worldPosition(i);
      const Vec3 tangent = line->worldPosition(std::min(i + 1, n - 1)) - line->worldPosition(i > 0 ? i - 1 : 0);
      Vec3 side = glm::cross(tangent, frame_.cameraPosition - p);
      const float length = glm::length(side);
      side = length > 1e-9f ? side / length * half : Vec3(0.0f);
      scratch_.push_back({p - side, kUp, {0.0f, 0.0f}, Color::white()});
      scratch_.push_back({p + side, kUp, {0.0f, 1.0f}, Color::white()});
    }
    useMaterial(line->drawnMaterial(), false);
    drawScratch(GL_TRIANGLE_STRIP, scratch_.data(), scratch_.size());
  }
}

void GlRenderer::drawTexts(Scene& scene, const Camera& camera) {
  glUniform1i(u_.lit, 0);
  glUniform3f(u_.emission, 0.0f, 0.0f, 0.0f);
  glUniform1f(u_.fogDensity, 0.0f);
  glUniform1i(u_.textureMode, 2);
  glUniform1f(u_.depthBias, kTextDepthBias);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  for (Component* c : scene.components()) {
    auto* text = dynamic_cast<Text*>(c);
    if (!text || !text->isActiveAndEnabled() || text->text.empty()) continue;
    const Canvas* canvas = text->object().getComponentInParent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled()) continue;
    const int layer = text->object().layer();
    const Vec3 position = text->transform().position();
    if (!camera.cullingMask.contains(layer) ||
        glm::length(position - frame_.cameraPosition) > camera.cullDistance(layer)) {
      continue;
    }
    GpuText& g = texts_[text];
    if (!g.vao || g.source != text || g.text != text->text || g.fontSize != text->fontSize || g.size != text->size ||
        g.alignment != text->alignment) {
      if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        setAttributes();
      }
      g.source = text;
      g.text = text->text;
      g.fontSize = text->fontSize;
      g.size = text->size;
      g.alignment = text->alignment;
      scratch_.clear();
      font_.layout(g.text, static_cast<float>(g.fontSize), g.size, g.alignment, scratch_);
      glBindVertexArray(g.vao);
      upload(GL_ARRAY_BUFFER, g.vbo, scratch_.data(), scratch_.size() * sizeof(Vertex), g.capacity);
      g.vertexCount = static_cast<int>(scratch_.size());
      ++stats_.uploads;
    }
    const Mat4 model = text->transform().localToWorldMatrix();
    const Color& color = text->color;
    glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniform4f(u_.color, color.r, color.g, color.b, color.a);
    glBindVertexArray(g.vao);
    glDrawArrays(GL_TRIANGLES, 0, g.vertexCount);
  }
  glUniform1f(u_.depthBias, 0.0f);
}

void GlRenderer::drawHandMarkers(Scene& scene) {
  if (!drawHands_) return;
  if (!handsSearched_) {
    if (const CameraRig* rig = scene.findFirst<CameraRig>()) {
      leftHand_ = rig->leftHandAnchor;
      rightHand_ = rig->rightHandAnchor;
    }
    handsSearched_ = true;
  }
  for (const Ref<Transform>& hand : {leftHand_, rightHand_}) {
    const Transform* t = hand.get();
    if (!t || !t->object().activeInHierarchy()) continue;
    const GpuMesh* mesh = gpuMesh(handMesh_);
    DrawItem item{mesh, &handMaterial_, glm::translate(Mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation()), 0};
    drawItem(item);
  }
}

void GlRenderer::afterRender(Engine& engine) {
  const int w = surface_.width(), h = surface_.height();
  if (w <= 0 || h <= 0 || !rendered_) return;
  const unsigned target = composeFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);

  if (lookup_ && sceneFramebuffer_) {
    glUseProgram(postProgram_.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    glUniform1i(post_.scene, 0);
    glUniform1i(post_.grade, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gpuTexture(lookup_));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glUniform1i(post_.lookup, 1);
    glUniform1f(post_.slices, static_cast<float>(lookup_->height()));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }

  drawOverlay(engine);
  drawHelp();
  drawn_ = true;
  if (!screenshotPath_.empty()) {
    if (auto written = writeScreenshot(screenshotPath_)) {
      engine.log().info("Screenshot written to " + screenshotPath_);
    } else {
      engine.log().error(written.error());
    }
    screenshotPath_.clear();
  }
  if (target != surface_.framebuffer()) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface_.framebuffer());
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  surface_.present();
}

unsigned GlRenderer::composeFramebuffer() {
  if (surface_.framebuffer() != 0) return surface_.framebuffer();
  const int w = surface_.width(), h = surface_.height();
  if (!windowCopy_) {
    glGenFramebuffers(1, &windowCopy_);
    glGenRenderbuffers(1, &windowCopyColor_);
    glGenRenderbuffers(1, &windowCopyDepth_);
  }
  if (w != copyWidth_ || h != copyHeight_) {
    glBindRenderbuffer(GL_RENDERBUFFER, windowCopyColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, windowCopyDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, windowCopy_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, windowCopyColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, windowCopyDepth_);
    copyWidth_ = w, copyHeight_ = h;
  }
  return windowCopy_;
}

Result<void> GlRenderer::saveLastFrame(const std::string& path) {
  if (!drawn_) return Failure{"No picture to write to " + path + ": no frame has been drawn"};
  return writeScreenshot(path);
}

void GlRenderer::drawOverlay(Engine& engine) {
  const Overlay* overlay = engine.findSystem<Overlay>();
  if (!overlay || overlay->commands().empty()) return;
  glUseProgram(surfaceProgram_.id);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const Mat4 identity(1.0f);
  glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(identity));
  glUniformMatrix4fv(u_.normalMatrix, 1, GL_FALSE, glm::value_ptr(identity));
  glUniform1i(u_.lit, 0);
  glUniform1i(u_.textureMode, 0);
  glUniform3f(u_.emission, 0.0f, 0.0f, 0.0f);
  glUniform1f(u_.fogDensity, 0.0f);
  glUniform1f(u_.depthBias, 0.0f);

  // The immediate-mode matrix stack: world space with the camera until an ortho is loaded.
  std::array<Mat4, 8> stack{};
  std::size_t depth = 0;
  Mat4 projection = frame_.viewProjection;
  Color color = Color::white();
  for (const Overlay::Command& c : overlay->commands()) {
    switch (c.op) {
      case Overlay::Op::SetPass:
        if (c.material) color = c.material->color();
        break;
      case Overlay::Op::PushMatrix:
        if (depth < stack.size()) stack[depth++] = projection;
        break;
      case Overlay::Op::PopMatrix:
        if (depth > 0) projection = stack[--depth];
        break;
      case Overlay::Op::LoadOrtho:
        // Depth is not tested here, so any depth a caller uses stays visible.
        projection = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1000.0f, 1000.0f);
        break;
      case Overlay::Op::SetColor:
        color = c.color;
        break;
      case Overlay::Op::Quad: {
        glUniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, glm::value_ptr(projection));
        glUniform4f(u_.color, color.r, color.g, color.b, color.a);
        const auto& q = c.corners;
        const Vertex quad[6] = {{q[0]}, {q[1]}, {q[2]}, {q[0]}, {q[2]}, {q[3]}};
        drawScratch(GL_TRIANGLES, quad, 6);
        break;
      }
    }
  }
}

void GlRenderer::drawHelp() {
  if (helpText_.empty()) return;
  const float w = static_cast<float>(surface_.width()), h = static_cast<float>(surface_.height());
  constexpr float kMargin = 16.0f, kFont = 17.0f;
  glUseProgram(surfaceProgram_.id);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const Mat4 pixels = glm::ortho(0.0f, w, 0.0f, h, -1.0f, 1.0f);
  const Mat4 identity(1.0f);
  glUniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, glm::value_ptr(pixels));
  glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(identity));
  glUniform1i(u_.lit, 0);
  glUniform3f(u_.emission, 0.0f, 0.0f, 0.0f);
  glUniform1f(u_.depthBias, 0.0f);
  // A dark panel behind the text, as large as the text's lines.
  float textWidth = 0.0f;
  int lines = 0;
  for (std::size_t start = 0; start <= helpText_.size(); ++lines) {
    const std::size_t end = std::min(helpText_.find('\n', start), helpText_.size());
    textWidth = std::max(textWidth, font_.width(std::string_view(helpText_).substr(start, end - start), kFont));
    start = end + 1;
  }
  const float x0 = kMargin * 0.5f, x1 = std::min(w - kMargin * 0.5f, kMargin * 1.5f + textWidth);
  const float y1 = h - kMargin * 0.5f, y0 = std::max(kMargin * 0.5f, y1 - kMargin - kFont * 1.15f * static_cast<float>(lines));
  glUniform1i(u_.textureMode, 0);
  glUniform4f(u_.color, 0.02f, 0.03f, 0.04f, 0.78f);
  const Vertex panel[6] = {{{x0, y0, 0}}, {{x1, y0, 0}}, {{x1, y1, 0}}, {{x0, y0, 0}}, {{x1, y1, 0}}, {{x0, y1, 0}}};
  drawScratch(GL_TRIANGLES, panel, 6);

  scratch_.clear();
  font_.layout(helpText_, kFont, {w - 2 * kMargin, h - 2 * kMargin}, TextAnchor::UpperLeft, scratch_);
  for (Vertex& v : scratch_) v.position += Vec3(w * 0.5f, h * 0.5f, 0.0f);
  glUniform1i(u_.textureMode, 2);
  glUniform4f(u_.color, 0.95f, 0.95f, 0.9f, 1.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  drawScratch(GL_TRIANGLES, scratch_.data(), scratch_.size());
}

Result<void> GlRenderer::writeScreenshot(const std::string& path) {
  const int w = surface_.width(), h = surface_.height();
  Surface::readFramebuffer(composeFramebuffer(), w, h, pixels_);
  // Blending leaves partial alpha behind covers; the picture itself is opaque.
  for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
  return writePng(path, w, h, pixels_);
}

Result<void> writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 ||
      stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
    return Failure{"Cannot write the screenshot " + path};
  }
  return {};
}

}  // namespace fernway::gl
