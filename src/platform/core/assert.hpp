#pragma once
// Checks for programming errors (a broken assumption in the code, never bad input or a failed
// operation: those are reported as a Result or a logged error). On in builds without NDEBUG,
// where a failure prints the file, line and condition and aborts; compiled out otherwise.

namespace fernway::detail {
[[noreturn]] void assertionFailed(const char* condition, const char* file, int line);
}  // namespace fernway::detail

#ifdef NDEBUG
#define FERNWAY_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#else
#define FERNWAY_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::fernway::detail::assertionFailed(#condition, __FILE__, __LINE__))
#endif
