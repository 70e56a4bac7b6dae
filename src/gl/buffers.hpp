#pragma once

#include <cstddef>

#include "gl/font.hpp"

namespace fernway::gl {

// Points the bound vertex array's attributes 0..3 and 12 (the tangent) at the fields of `Vertex`
// in the bound buffer.
void setVertexAttributes();

// Uploads into a buffer that grows only when the data outgrows it, so a steady frame makes no
// new GL storage.
void uploadBuffer(unsigned target, unsigned buffer, const void* data, std::size_t bytes, std::size_t& capacity);

// One vertex buffer refilled for each immediate draw (lines, overlay quads, screen text).
class StreamBuffer {
 public:
  StreamBuffer() = default;
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;
  ~StreamBuffer();

  // The context must be current.
  void create();
  enum class Primitive { Triangles, TriangleStrip };
  void draw(Primitive primitive, const Vertex* vertices, std::size_t count);

 private:
  unsigned vao_ = 0, vbo_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace fernway::gl
