#pragma once
// Internal to the physics module: the contact test of a trigger against the world.

#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>

namespace fernway {

// Finds what touches each trigger, as btCollisionWorld::contactTest does, but keeps the narrow-phase
// algorithm of each (trigger, other object) pair between calls: contactTest builds and frees one
// per pair per call, and some (a compound body's) allocate every time. Steady queries allocate
// nothing. No contact point is kept from one call to the next, so each result is that of a fresh
// test. The kept algorithms get their own dispatcher: their (always empty) manifolds stay out of
// the world's list, which the step walks.
class TriggerContacts {
 public:
  TriggerContacts(btCollisionConfiguration& config, btDbvtBroadphase& broadphase, const btDispatcherInfo& info);
  ~TriggerContacts();
  TriggerContacts(const TriggerContacts&) = delete;
  TriggerContacts& operator=(const TriggerContacts&) = delete;

  // Reports each contact point between the trigger and every object whose bounds meet the
  // trigger's and that `result.needsCollision` accepts.
  void test(btCollisionObject& trigger, btCollisionWorld::ContactResultCallback& result);
  // The trigger leaves the world: frees what was kept for it.
  void forget(btCollisionObject& trigger);

 private:
  // A kept algorithm. An object that leaves the broadphase comes back with a new proxy id, so the
  // id tells a pair from an older one at the same address.
  struct Pair {
    int proxyId = 0;
    const btCollisionObject* other = nullptr;
    const btCollisionShape* shape = nullptr;
    btCollisionAlgorithm* algorithm = nullptr;
  };
  struct Trigger {
    int proxyId = -1;
    const btCollisionShape* shape = nullptr;
    std::vector<Pair> pairs;  // sorted by proxy id
    bool used = false;
  };

  Trigger& slotOf(btCollisionObject& trigger);
  void release(Pair& pair);
  void releaseAll(Trigger& slot);

  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase& broadphase_;
  const btDispatcherInfo& info_;
  std::vector<Trigger> triggers_;  // indexed by the trigger object's user index
  std::vector<int> freeSlots_;
  btAlignedObjectArray<const btDbvtNode*> stack_;
  std::vector<btCollisionObject*> candidates_;
  std::vector<Pair> merged_;
};

}  // namespace fernway
