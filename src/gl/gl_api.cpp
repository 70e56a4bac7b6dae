#include "gl/gl_api.hpp"

namespace fernway::gl {

#define FERNWAY_GL_DEFINE(type, name) type name = nullptr;
FERNWAY_GL_FUNCTIONS(FERNWAY_GL_DEFINE)
#undef FERNWAY_GL_DEFINE

bool loadFunctions(ProcLookup lookup, const char** missing) {
  bool ok = true;
#define FERNWAY_GL_LOAD(type, name)                                 \
  name = reinterpret_cast<type>(lookup(#name));                     \
  if (!name && ok) {                                                \
    ok = false;                                                     \
    if (missing) *missing = #name;                                  \
  }
  FERNWAY_GL_FUNCTIONS(FERNWAY_GL_LOAD)
#undef FERNWAY_GL_LOAD
  return ok;
}

}  // namespace fernway::gl
