/*
 * Holds the GL function pointers and keeps a tally of the objects made through them.
 * loadFunctions() fills the pointers from the context's lookup, then swaps the create and delete
 * entries for wrappers that adjust a counter and call the real function. Callers use the same
 * names either way, and liveObjects() reads the counters.
 */
#include "gl/gl_api.hpp"

#include <atomic>

namespace fernway::gl {

#define FERNWAY_GL_DEFINE(type, name) type name = nullptr;
FERNWAY_GL_FUNCTIONS(FERNWAY_GL_DEFINE)
#undef FERNWAY_GL_DEFINE

namespace {

// The calls that make and delete objects go through a thin layer that counts the names they
// hand out and take back; relaxed atomics, as the counts are read only between frames.
struct Live {
  std::atomic<long> textures{0}, buffers{0}, vertexArrays{0}, programs{0}, shaders{0}, framebuffers{0},
      renderbuffers{0};
} live;

// Zero names are skipped, since GL ignores them on deletion and counting them would push the tally
// too low. A null array counts as none.
long namedIn(GLsizei n, const GLuint* names) {
  long count = 0;
  for (GLsizei i = 0; names && i < n; ++i) count += names[i] != 0;
  return count;
}

// One generator and deleter pair (glGenX / glDeleteX), counted into `counter`.
template <auto& gen, auto& del, std::atomic<long> Live::*counter>
struct CountedNames {
  // Each set of template arguments has its own pair of saved pointers, so the wrappers for
  // textures and buffers do not overwrite each other's.
  static inline std::remove_reference_t<decltype(gen)> realGen = nullptr;
  static inline std::remove_reference_t<decltype(del)> realDelete = nullptr;
  static void APIENTRY generate(GLsizei n, GLuint* names) {
    // The real call comes first because it writes the names that are then counted.
    realGen(n, names);
    (live.*counter).fetch_add(namedIn(n, names), std::memory_order_relaxed);
  }
  static void APIENTRY remove(GLsizei n, const GLuint* names) {
    (live.*counter).fetch_sub(namedIn(n, names), std::memory_order_relaxed);
    realDelete(n, names);
  }
  static void wrap() {
    // The real pointers must be saved before they are replaced. Wrapping twice without a reload
    // between would save the wrapper as the real function, and it would call itself without end.
    realGen = gen;
    realDelete = del;
    gen = &generate;
    del = &remove;
  }
};

// glCreateX / glDeleteX, one name at a time.
template <auto& create, auto& del, std::atomic<long> Live::*counter>
struct CountedObject {
  static inline std::remove_reference_t<decltype(create)> realCreate = nullptr;
  static inline std::remove_reference_t<decltype(del)> realDelete = nullptr;
  template <class... Args>
  static GLuint APIENTRY make(Args... args) {
    const GLuint name = realCreate(args...);
    // A zero name means that GL made no object, so it is not counted.
    if (name) (live.*counter).fetch_add(1, std::memory_order_relaxed);
    return name;
  }
  static void APIENTRY remove(GLuint name) {
    if (name) (live.*counter).fetch_sub(1, std::memory_order_relaxed);
    realDelete(name);
  }
};

void countCalls() {
  CountedNames<glGenTextures, glDeleteTextures, &Live::textures>::wrap();
  CountedNames<glGenBuffers, glDeleteBuffers, &Live::buffers>::wrap();
  CountedNames<glGenVertexArrays, glDeleteVertexArrays, &Live::vertexArrays>::wrap();
  CountedNames<glGenFramebuffers, glDeleteFramebuffers, &Live::framebuffers>::wrap();
  CountedNames<glGenRenderbuffers, glDeleteRenderbuffers, &Live::renderbuffers>::wrap();
  using Programs = CountedObject<glCreateProgram, glDeleteProgram, &Live::programs>;
  Programs::realCreate = glCreateProgram;
  Programs::realDelete = glDeleteProgram;
  glCreateProgram = &Programs::make<>;
  glDeleteProgram = &Programs::remove;
  using Shaders = CountedObject<glCreateShader, glDeleteShader, &Live::shaders>;
  Shaders::realCreate = glCreateShader;
  Shaders::realDelete = glDeleteShader;
  glCreateShader = &Shaders::make<GLenum>;
  glDeleteShader = &Shaders::remove;
}

}  // namespace

Result<void> loadFunctions(ProcLookup lookup) {
  const char* missing = nullptr;
#define FERNWAY_GL_LOAD(type, name)             \
  name = reinterpret_cast<type>(lookup(#name)); \
  if (!name && !missing) missing = #name;
  FERNWAY_GL_FUNCTIONS(FERNWAY_GL_LOAD)
#undef FERNWAY_GL_LOAD
  if (missing) return Failure{std::string("missing GL function ") + missing};
  // Reached only when every pointer was found. A repeated load is wrapped correctly as well,
  // because the loop above has just put the real functions back.
  countCalls();
  return {};
}

GlObjectCounts liveObjects() {
  const auto get = [](const std::atomic<long>& c) { return c.load(std::memory_order_relaxed); };
  return {get(live.textures), get(live.buffers),      get(live.vertexArrays), get(live.programs),
          get(live.shaders),  get(live.framebuffers), get(live.renderbuffers)};
}

}  // namespace fernway::gl
