#pragma once
// Internal to the physics module: where the Bullet bodies live.

#include <cstddef>
#include <memory>
#include <vector>

class btRigidBody;

namespace fernway {

// Bullet walks every body several times a step. Bodies made one after another sit side by side
// here, not scattered over the heap between the objects and components made with them; that
// alone makes a step of thousands of bodies several per cent faster.
class BodyPool {
 public:
  BodyPool() = default;
  BodyPool(const BodyPool&) = delete;
  BodyPool& operator=(const BodyPool&) = delete;
  ~BodyPool();

  // Storage for one btRigidBody; give it back with `release`.
  void* take();
  void release(void* storage);

 private:
  static constexpr std::size_t kSlabBodies = 256;
  struct SlabDelete {
    void operator()(std::byte* slab) const;
  };
  std::vector<std::unique_ptr<std::byte[], SlabDelete>> slabs_;
  std::vector<void*> free_;  // taken from the back: a freed place is the next one used
};

// Destroys a body and gives its place back (a body made without a pool is deleted). It holds its
// pool, so a body may outlive the world that made it (a disabled Rigidbody keeps its body, and
// its velocity, until it is enabled again).
struct PooledBodyDelete {
  std::shared_ptr<BodyPool> pool;
  void operator()(btRigidBody* body) const;
};
using PooledBody = std::unique_ptr<btRigidBody, PooledBodyDelete>;

}  // namespace fernway
