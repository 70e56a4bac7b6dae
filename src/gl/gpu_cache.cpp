/*
 * Uploads meshes and textures to OpenGL on first request and hands back the same copy while the
 * asset lives and, for a mesh, its version stays the same. The maps are keyed by raw pointer, and
 * the weak pointer in each entry tells whether that address still belongs to the same asset. Mesh
 * uploads go through one scratch vector that packVertices refills each time, and purgeExpired
 * deletes the copies of dead assets. All the GL work, the destructor's included, needs a current
 * context.
 */
#include "gl/gpu_cache.hpp"

#include <algorithm>

#include "gl/buffers.hpp"
#include "gl/gl_api.hpp"

namespace fernway::gl {

namespace {

void setBounds(GpuMesh& g, const Mesh& mesh) {
  // The sphere goes around the bounding box: corners (0, 0, 0) and (3, 4, 0) give centre (1.5, 2,
  // 0) and radius 2.5.
  const Vec3 low = mesh.boundsMin(), high = mesh.boundsMax();
  g.boundsCentre = (low + high) * 0.5f;
  g.boundsRadius = glm::length(high - low) * 0.5f;
}

}  // namespace

GpuCache::~GpuCache() {
  for (auto& [key, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [key, t] : textures_) glDeleteTextures(1, &t.id);
}

void GpuCache::purgeExpired() {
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
}

const GpuMesh* GpuCache::mesh(const std::shared_ptr<Mesh>& mesh) {
  if (!mesh || mesh->indices.empty() || mesh->vertices.empty()) return nullptr;
  GpuMesh& g = meshes_[mesh.get()];
  // A new mesh may land on a dead one's address and find its entry, so an equal address and
  // version prove nothing alone. The old GL names are then kept and refilled.
  const bool sameAsset = !g.source.expired() && g.source.lock() == mesh;
  if (sameAsset && g.version == mesh->version() && g.vao) return &g;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  const std::size_t n = mesh->vertices.size();
  // The buffer already holds exactly n vertices here, so it can be overwritten from offset 0
  // without touching the indices or the attribute setup.
  if (sameAsset && g.vao && g.topologyVersion == mesh->topologyVersion() && g.vertexCount == n) {
    g.version = mesh->version();
    packVertices(*mesh);
    setBounds(g, *mesh);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(Vertex)), vertices_.data());
    ++uploads_;
    return &g;
  }
  g.source = mesh;
  g.version = mesh->version();
  g.topologyVersion = mesh->topologyVersion();
  g.vertexCount = n;
  packVertices(*mesh);
  setBounds(g, *mesh);
  // Indices past the vertices would read outside the buffer: such a triangle is dropped.
  std::vector<std::uint32_t> indices;
  const std::vector<std::uint32_t>* drawn = &mesh->indices;
  // With 4 vertices, the indices 0 1 2 0 2 7 keep only their first triangle, since 7 >= 4.
  if (std::any_of(mesh->indices.begin(), mesh->indices.end(), [n](std::uint32_t i) { return i >= n; })) {
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      const std::uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
      if (a < n && b < n && c < n) indices.insert(indices.end(), {a, b, c});
    }
    drawn = &indices;
  }
  // Bound before the uploads, because a vertex array records the element buffer binding and the
  // attribute pointers.
  glBindVertexArray(g.vao);
  uploadBuffer(GL_ARRAY_BUFFER, g.vbo, vertices_.data(), vertices_.size() * sizeof(Vertex), g.vertexCapacity);
  setVertexAttributes();
  uploadBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo, drawn->data(), drawn->size() * sizeof(std::uint32_t), g.indexCapacity);
  glBindVertexArray(0);
  // Only whole triangles count: 8 indices give 8 / 3 * 3 = 6.
  g.indexCount = static_cast<int>(drawn->size() / 3 * 3);
  ++uploads_;
  return &g;
}

void GpuCache::packVertices(const Mesh& mesh) {
  vertices_.clear();
  const std::size_t n = mesh.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    Vertex v;
    v.position = mesh.vertices[i];
    v.normal = i < mesh.normals.size() ? mesh.normals[i] : kUp;
    v.uv = i < mesh.uv.size() ? mesh.uv[i] : Vec2(0.0f);
    v.color = i < mesh.colors.size() ? mesh.colors[i] : Color::white();
    v.tangent = i < mesh.tangents.size() ? mesh.tangents[i] : Vec4(0.0f);
    vertices_.push_back(v);
  }
}

unsigned GpuCache::texture(const std::shared_ptr<Texture>& texture) {
  if (!texture) return 0;
  // Four bytes per pixel, so 2x2 needs 16; with a shorter array glTexImage2D would read past its
  // end.
  const auto expected = static_cast<std::size_t>(texture->width()) * static_cast<std::size_t>(texture->height()) * 4;
  if (texture->width() <= 0 || texture->height() <= 0 || texture->rgba().size() < expected) return 0;
  GpuTexture& g = textures_[texture.get()];
  // Textures are matched by asset alone, with no version compared.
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
  ++uploads_;
  return g.id;
}

}  // namespace fernway::gl
