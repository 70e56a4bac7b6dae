#pragma once
// The heap allocations the program has made so far, for --stats. Counted only in the fernway
// program built without the sanitizers (heap_hooks.cpp replaces the allocator there); elsewhere
// there is no count and `heapUncountedReason` says why.

#include <optional>
#include <string_view>

namespace fernway {

struct HeapCount {
  long news = 0;        // operator new
  long mallocs = 0;     // malloc and its kin, from anywhere (a new is one of them too)
  long ownMallocs = 0;  // of those, called from the program's own code rather than a shared library
  HeapCount operator-(const HeapCount& o) const {
    return {news - o.news, mallocs - o.mallocs, ownMallocs - o.ownMallocs};
  }
  HeapCount& operator+=(const HeapCount& o) {
    news += o.news, mallocs += o.mallocs, ownMallocs += o.ownMallocs;
    return *this;
  }
};

std::optional<HeapCount> heapCount();
std::string_view heapUncountedReason();

}  // namespace fernway
