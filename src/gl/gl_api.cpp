#include "gl/gl_api.hpp"

namespace fernway::gl {

#define FERNWAY_GL_DEFINE(type, name) type name = nullptr;
FERNWAY_GL_FUNCTIONS(FERNWAY_GL_DEFINE)
#undef FERNWAY_GL_DEFINE

Result<void> loadFunctions(ProcLookup lookup) {
  const char* missing = nullptr;
#define FERNWAY_GL_LOAD(type, name)             \
  name = reinterpret_cast<type>(lookup(#name)); \
  if (!name && !missing) missing = #name;
  FERNWAY_GL_FUNCTIONS(FERNWAY_GL_LOAD)
#undef FERNWAY_GL_LOAD
  if (missing) return Failure{std::string("missing GL function ") + missing};
  return {};
}

}  // namespace fernway::gl
