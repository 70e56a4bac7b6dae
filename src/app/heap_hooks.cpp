// Counts the program's heap allocations for --stats: operator new, and the C allocator (malloc,
// calloc, realloc and the aligned forms), which Bullet, OpenAL Soft and the GL driver call
// directly. Linked into the fernway program only, and only without the sanitizers, which bring
// their own allocator. Each call costs one relaxed atomic add (two when it comes from our code).

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)

namespace {
std::atomic<long> news{0};
std::atomic<long> mallocs{0};
std::atomic<long> ownMallocs{0};
}  // namespace

extern "C" {
// The program's own code, as the GNU linker lays it out.
extern const char __executable_start[];
extern const char etext[];
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void fernway_heap_count(long* newCount, long* mallocCount, long* ownMallocCount) {
  *newCount = news.load(std::memory_order_relaxed);
  *mallocCount = mallocs.load(std::memory_order_relaxed);
  *ownMallocCount = ownMallocs.load(std::memory_order_relaxed);
}

#define FERNWAY_COUNT_MALLOC()                                                  \
  do {                                                                          \
    mallocs.fetch_add(1, std::memory_order_relaxed);                            \
    const auto* caller = static_cast<const char*>(__builtin_return_address(0)); \
    if (caller >= __executable_start && caller < etext) {                       \
      ownMallocs.fetch_add(1, std::memory_order_relaxed);                       \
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

void* operator new(std::size_t size) {
  news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// g++ cannot see that this pair of replacements belongs together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

#endif
