#pragma once

#include <string>

#include "platform/core/result.hpp"

namespace fernway::gl {

// A linked GL program; its uniform locations are looked up once by name.
struct Program {
  unsigned id = 0;
  int location(const char* uniform) const;
};

// Compiles and links; fails with the compiler's message.
Result<Program> buildProgram(const char* vertexSource, const char* fragmentSource);

// Meshes, lines, text and overlay quads.
extern const char* const kSurfaceVertex;
extern const char* const kSurfaceFragment;
// The sky behind everything: each pixel's view direction, for kSkyFunction (sky_shading.hpp).
extern const char* const kSkyVertex;
// The scene image copied to the output, graded through a lookup strip when asked.
extern const char* const kPostVertex;
extern const char* const kPostFragment;

}  // namespace fernway::gl
