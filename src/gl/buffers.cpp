/*
 * Describes the Vertex layout to OpenGL and streams changing vertices through a growing buffer.
 * StreamBuffer::create must run before draw, which uploads through uploadBuffer and then draws.
 */
#include "gl/buffers.hpp"

#include <algorithm>

#include "gl/gl_api.hpp"

namespace fernway::gl {

// Needs the vertex array and the vertex buffer bound first: each pointer call records the buffer
// bound at that moment.
void setVertexAttributes() {
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
  // Clear of the instances' attributes (4-11).
  glEnableVertexAttribArray(12);
  glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, tangent)));
}

void uploadBuffer(unsigned target, unsigned buffer, const void* data, std::size_t bytes, std::size_t& capacity) {
  glBindBuffer(target, buffer);
  if (bytes > capacity) {
    // At least doubles, so steady growth rarely reallocates: from 1000 bytes, 1200 needed gives
    // 2000, and 5000 gives 5000.
    capacity = std::max(bytes, capacity * 2);
    // Drops the old contents, which the upload from offset 0 replaces.
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
  }
  if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// The GL context must still be current here.
StreamBuffer::~StreamBuffer() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
}

void StreamBuffer::create() {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  setVertexAttributes();
  // Unbound so that later attribute calls cannot alter this layout.
  glBindVertexArray(0);
}

void StreamBuffer::draw(Primitive primitive, const Vertex* vertices, std::size_t count) {
  if (count == 0) return;
  glBindVertexArray(vao_);
  uploadBuffer(GL_ARRAY_BUFFER, vbo_, vertices, count * sizeof(Vertex), capacity_);
  glDrawArrays(primitive == Primitive::Triangles ? GL_TRIANGLES : GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
}

}  // namespace fernway::gl
