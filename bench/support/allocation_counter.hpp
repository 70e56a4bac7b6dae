#pragma once
// Replaces the global operator new of a benchmark program to count heap allocations, so a
// benchmark can show that steady-state frames allocate nothing. Include in one file per program.

#include <atomic>
#include <cstdlib>
#include <new>

namespace fernway::bench {
inline std::atomic<long> allocationCount{0};
}  // namespace fernway::bench

void* operator new(std::size_t size) {
  fernway::bench::allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// g++ cannot see that this pair of replacements belongs together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
