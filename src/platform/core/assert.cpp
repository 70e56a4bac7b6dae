/*
 * Prints a failed check's place and condition to stderr, flushing before the abort so the text
 * gets out.
 */
#include "platform/core/assert.hpp"

#include <cstdio>
#include <cstdlib>

namespace fernway::detail {

void assertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace fernway::detail
