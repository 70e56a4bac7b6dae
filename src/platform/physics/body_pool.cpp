#include "platform/physics/body_pool.hpp"

#include <new>

#include <btBulletDynamicsCommon.h>

namespace fernway {

namespace {

// Each place is a whole number of cache lines.
constexpr std::size_t kPlace = (sizeof(btRigidBody) + 63) / 64 * 64;
constexpr std::align_val_t kAlign{64};

}  // namespace

BodyPool::~BodyPool() = default;

void BodyPool::SlabDelete::operator()(std::byte* slab) const { ::operator delete[](slab, kAlign); }

void* BodyPool::take() {
  if (free_.empty()) {
    auto* bytes = static_cast<std::byte*>(::operator new[](kPlace* kSlabBodies, kAlign));
    slabs_.emplace_back(bytes);
    // Backwards, so that places are taken in address order.
    for (std::size_t i = kSlabBodies; i-- > 0;) free_.push_back(bytes + i * kPlace);
  }
  void* place = free_.back();
  free_.pop_back();
  return place;
}

void BodyPool::release(void* storage) { free_.push_back(storage); }

void PooledBodyDelete::operator()(btRigidBody* body) const {
  if (!pool) {
    delete body;
    return;
  }
  body->~btRigidBody();
  pool->release(body);
}

}  // namespace fernway
