#pragma once
// Counts the heap allocations of a benchmark program, so a benchmark can show that steady-state
// frames allocate nothing. Two counters: `operator new` (our code and the standard library) and
// the C allocator (`malloc`, `calloc`, `realloc`, `aligned_alloc`, `posix_memalign`), which Bullet,
// OpenAL and the GL driver call directly. `operator new` itself goes through malloc, so a `new`
// counts in both. Include in one file per program. The C allocator is replaced through glibc's
// own entry points; where they are missing the second counter stays at zero.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace fernway::bench {
inline std::atomic<long> allocationCount{0};  // operator new
inline std::atomic<long> mallocCount{0};      // malloc and its kin

// Both counters at one moment, and the allocations between two such moments.
struct Allocations {
  long news = 0;
  long mallocs = 0;
  static Allocations now() {
    return {allocationCount.load(std::memory_order_relaxed), mallocCount.load(std::memory_order_relaxed)};
  }
  Allocations operator-(const Allocations& o) const { return {news - o.news, mallocs - o.mallocs}; }
};
}  // namespace fernway::bench

#if defined(__GLIBC__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) noexcept {
  fernway::bench::mallocCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  fernway::bench::mallocCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  fernway::bench::mallocCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  fernway::bench::mallocCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  fernway::bench::mallocCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  fernway::bench::mallocCount.fetch_add(1, std::memory_order_relaxed);
  void* p = __libc_memalign(alignment, size);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) noexcept { __libc_free(p); }
}
#endif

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
