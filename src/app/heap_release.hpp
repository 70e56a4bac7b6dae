#pragma once

#include <cstdint>

namespace fernway {

class Engine;

// A scene change leaves the C heap larger each time a picture is drawn: the renderer's and the GL
// driver's uploads free as much as they allocate, but the allocator keeps the freed pages (the
// heap in use stays level while the resident memory grows by about a megabyte a world). A second
// of game time after each scene load, once the new scene has been uploaded and drawn, the pages
// the heap holds free go back to the system (about 2 ms, once a load).
class HeapRelease {
 public:
  static constexpr double kAfterLoadSeconds = 1.0;

  void afterFrame(const Engine& engine);
  std::uint64_t releases() const { return releases_; }

 private:
  double sinceLoad_ = -1.0;
  bool due_ = false;
  std::uint64_t releases_ = 0;
};

}  // namespace fernway
