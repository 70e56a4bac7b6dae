#include "app/heap_release.hpp"

#include <malloc.h>

#include "platform/core/engine.hpp"

namespace fernway {

void HeapRelease::afterFrame(const Engine& engine) {
  const double sinceLoad = engine.time().timeSinceSceneLoad;
  // The time since the load starts again from zero with each load.
  if (sinceLoad < sinceLoad_ || sinceLoad_ < 0.0) due_ = true;
  sinceLoad_ = sinceLoad;
  if (!due_ || sinceLoad < kAfterLoadSeconds) return;
  due_ = false;
  malloc_trim(0);
  ++releases_;
}

}  // namespace fernway
