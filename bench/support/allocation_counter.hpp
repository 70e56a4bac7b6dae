#pragma once
// Counts the heap allocations of a benchmark program, so a benchmark can show that steady-state
// frames allocate nothing. Two counters: `operator new` (our code and the standard library) and
// the C allocator (`malloc`, `calloc`, `realloc`, `aligned_alloc`, `posix_memalign`), which Bullet,
// OpenAL and the GL driver call directly. `operator new` itself goes through malloc, so a `new`
// counts in both. Include in one file per program. The C allocator is replaced through glibc's
// own entry points; where they are missing the second counter stays at zero. `ownMallocs` counts
// the C allocations called from the program's own code (fernway and what is linked into it
// statically), so that a path can tell its own from those of a shared library such as the GL
// driver.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace fernway::bench {
inline std::atomic<long> allocationCount{0};  // operator new
inline std::atomic<long> mallocCount{0};      // malloc and its kin
inline std::atomic<long> ownMallocCount{0};   // of those, called from the program's own code

// Both counters at one moment, and the allocations between two such moments.
struct Allocations {
  long news = 0;
  long mallocs = 0;
  long ownMallocs = 0;
  static Allocations now() {
    return {allocationCount.load(std::memory_order_relaxed), mallocCount.load(std::memory_order_relaxed),
            ownMallocCount.load(std::memory_order_relaxed)};
  }
  Allocations operator-(const Allocations& o) const {
    return {news - o.news, mallocs - o.mallocs, ownMallocs - o.ownMallocs};
  }
};
}  // namespace fernway::bench

#if defined(__GLIBC__)
extern "C" {
// The program's own code, as the GNU linker lays it out.
extern const char __executable_start[];
extern const char etext[];
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

#define FERNWAY_COUNT_MALLOC()                                                  \
  do {                                                                          \
    fernway::bench::mallocCount.fetch_add(1, std::memory_order_relaxed);        \
    const auto* caller = static_cast<const char*>(__builtin_return_address(0)); \
    if (caller >= __executable_start && caller < etext) {                       \
      fernway::bench::ownMallocCount.fetch_add(1, std::memory_order_relaxed);   \
    }                                                                           \
  } while (false)
void* malloc(std::size_t size) noexcept {
  FERNWAY_COUNT_MALLOC();
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  FERNWAY_COUNT_MALLOC();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  FERNWAY_COUNT_MALLOC();
  return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  FERNWAY_COUNT_MALLOC();
  return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  FERNWAY_COUNT_MALLOC();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  FERNWAY_COUNT_MALLOC();
  void* p = __libc_memalign(alignment, size);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) noexcept { __libc_free(p); }
#undef FERNWAY_COUNT_MALLOC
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
