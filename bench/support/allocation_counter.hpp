#pragma once
// Counts the heap allocations of a benchmark program, so a benchmark can show that steady-state
// frames allocate nothing. Every benchmark program links the allocator replacement that the
// fernway program's --stats uses (src/app/heap_hooks.cpp): `operator new` (our code and the
// standard library) and the C allocator (`malloc`, `calloc`, `realloc`, `aligned_alloc`,
// `posix_memalign`), which Bullet, OpenAL and the GL driver call directly. `operator new` itself
// goes through malloc, so a `new` counts in both. `ownMallocs` counts the C allocations called from
// the program's own code (fernway and what is linked into it statically), so that a path can tell
// its own from those of a shared library such as the GL driver.

extern "C" void fernway_heap_count(long* news, long* mallocs, long* ownMallocs);

namespace fernway::bench {

// Both counters at one moment, and the allocations between two such moments.
struct Allocations {
  long news = 0;
  long mallocs = 0;
  long ownMallocs = 0;
  static Allocations now() {
    Allocations a;
    fernway_heap_count(&a.news, &a.mallocs, &a.ownMallocs);
    return a;
  }
  Allocations operator-(const Allocations& o) const {
    return {news - o.news, mallocs - o.mallocs, ownMallocs - o.ownMallocs};
  }
};

}  // namespace fernway::bench
