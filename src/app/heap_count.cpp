#include "app/heap_count.hpp"

// Defined by heap_hooks.cpp where the program links it; a null address otherwise.
extern "C" void fernway_heap_count(long* news, long* mallocs, long* ownMallocs) __attribute__((weak));

namespace fernway {

std::optional<HeapCount> heapCount() {
  if (!fernway_heap_count) return std::nullopt;
  HeapCount c;
  fernway_heap_count(&c.news, &c.mallocs, &c.ownMallocs);
  return c;
}

std::string_view heapUncountedReason() {
#ifdef FERNWAY_SANITIZED
  return "not counted under the sanitizer build";
#else
  return "not counted outside the fernway program";
#endif
}

}  // namespace fernway
