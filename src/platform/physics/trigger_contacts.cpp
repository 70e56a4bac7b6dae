/*
 * Reports the contacts of a trigger with the objects around it and keeps the collision algorithms
 * for the next call. A test finds the trigger's slot through its user index, gathers candidates
 * from the broadphase trees, sorts them by proxy id and merges them with the slot's sorted pairs,
 * running each pair's algorithm on the way. Contact points go through ReportedContacts straight to
 * the caller's callback. The candidate, merge and stack buffers are shared by all triggers and
 * reused, so tests cannot be nested.
 */
#include "platform/physics/trigger_contacts.hpp"

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

namespace fernway {

namespace {

// Passes each contact point straight to the caller's callback instead of keeping it in the
// manifold, the way contactTest's own result does.
struct ReportedContacts : btManifoldResult {
  btCollisionWorld::ContactResultCallback& callback;

  ReportedContacts(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                   btCollisionWorld::ContactResultCallback& out)
      : btManifoldResult(a, b), callback(out) {
    m_closestPointDistanceThreshold = out.m_closestDistanceThreshold;
  }

  void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override {
    // The algorithm may hold its manifold with the two bodies the other way round; wrappers, local
    // points and indices then change places to follow the manifold's order.
    const bool swapped = m_manifoldPtr->getBody0() != m_body0Wrap->getCollisionObject();
    // The normal points from B towards A and depth is negative on overlap: with B's point at y =
    // 1, an upward normal and depth -0.25, A's point is at y = 0.75.
    const btVector3 pointOnA = pointOnB + normalOnB * depth;
    const btCollisionObjectWrapper* wrap0 = swapped ? m_body1Wrap : m_body0Wrap;
    const btCollisionObjectWrapper* wrap1 = swapped ? m_body0Wrap : m_body1Wrap;
    btManifoldPoint point(wrap0->getWorldTransform().invXform(swapped ? pointOnB : pointOnA),
                          wrap1->getWorldTransform().invXform(swapped ? pointOnA : pointOnB), normalOnB, depth);
    point.m_positionWorldOnA = pointOnA;
    point.m_positionWorldOnB = pointOnB;
    point.m_partId0 = swapped ? m_partId1 : m_partId0;
    point.m_partId1 = swapped ? m_partId0 : m_partId1;
    point.m_index0 = swapped ? m_index1 : m_index0;
    point.m_index1 = swapped ? m_index0 : m_index1;
    callback.addSingleResult(point, wrap0, point.m_partId0, point.m_index0, wrap1, point.m_partId1, point.m_index1);
  }
};

// Collects the proxies of the broadphase leaves whose bounds meet a box.
struct LeafCollector : btDbvt::ICollide {
  std::vector<btCollisionObject*>* out;
  const btCollisionObject* self;

  void Process(const btDbvtNode* leaf) override {
    const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // The trigger is in the broadphase too, and its own bounds always meet the box.
    if (object != self) out->push_back(object);
  }
};

// The object must be in the broadphase, or its handle is null.
int proxyIdOf(const btCollisionObject& object) { return object.getBroadphaseHandle()->m_uniqueId; }

}  // namespace

TriggerContacts::TriggerContacts(btCollisionConfiguration& config, btDbvtBroadphase& broadphase,
                                 const btDispatcherInfo& info)
    : dispatcher_(&config), broadphase_(broadphase), info_(info) {}

TriggerContacts::~TriggerContacts() {
  // Runs while dispatcher_ still exists, which the algorithms need to give back their memory.
  for (Trigger& slot : triggers_) releaseAll(slot);
}

TriggerContacts::Trigger& TriggerContacts::slotOf(btCollisionObject& trigger) {
  int index = trigger.getUserIndex();
  if (index < 0 || index >= static_cast<int>(triggers_.size()) || !triggers_[index].used) {
    if (freeSlots_.empty()) {
      index = static_cast<int>(triggers_.size());
      triggers_.emplace_back();
    } else {
      index = freeSlots_.back();
      freeSlots_.pop_back();
    }
    trigger.setUserIndex(index);
    triggers_[index].used = true;
  }
  // Taken only now, since emplace_back above may move the slots.
  Trigger& slot = triggers_[index];
  // Back in the broadphase, or with another shape: what was kept belongs to the old one.
  if (slot.proxyId != proxyIdOf(trigger) || slot.shape != trigger.getCollisionShape()) {
    releaseAll(slot);
    slot.proxyId = proxyIdOf(trigger);
    slot.shape = trigger.getCollisionShape();
  }
  return slot;
}

void TriggerContacts::release(Pair& pair) {
  // findAlgorithm constructs the algorithm in the dispatcher's memory, so it is destroyed by hand
  // before that memory is returned.
  pair.algorithm->~btCollisionAlgorithm();
  dispatcher_.freeCollisionAlgorithm(pair.algorithm);
  pair.algorithm = nullptr;
}

void TriggerContacts::releaseAll(Trigger& slot) {
  for (Pair& pair : slot.pairs) release(pair);
  slot.pairs.clear();
}

void TriggerContacts::forget(btCollisionObject& trigger) {
  const int index = trigger.getUserIndex();
  if (index < 0 || index >= static_cast<int>(triggers_.size()) || !triggers_[index].used) return;
  Trigger& slot = triggers_[index];
  releaseAll(slot);
  // The slot stays in the vector, because other triggers' user indices are positions in it; it
  // waits in freeSlots_ for reuse.
  slot.used = false;
  slot.proxyId = -1;
  slot.shape = nullptr;
  freeSlots_.push_back(index);
  // Without this the object would still point at a slot that may later belong to another trigger.
  trigger.setUserIndex(-1);
}

void TriggerContacts::test(btCollisionObject& trigger, btCollisionWorld::ContactResultCallback& result) {
  if (!trigger.getBroadphaseHandle()) return;
  Trigger& slot = slotOf(trigger);

  // The candidates, as contactTest's broadphase query finds them.
  btVector3 aabbMin, aabbMax;
  trigger.getCollisionShape()->getAabb(trigger.getWorldTransform(), aabbMin, aabbMax);
  const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
  candidates_.clear();
  LeafCollector collect;
  collect.out = &candidates_;
  collect.self = &trigger;
  // The broadphase keeps one tree for moving and one for settled objects, and both must be
  // searched.
  for (const btDbvt& set : broadphase_.m_sets) set.collideTVNoStackAlloc(set.m_root, bounds, stack_, collect);
  std::erase_if(candidates_, [&](btCollisionObject* o) { return !result.needsCollision(o->getBroadphaseHandle()); });
  // The merge below relies on this order, which is also that of slot.pairs.
  std::sort(candidates_.begin(), candidates_.end(),
            [](const btCollisionObject* x, const btCollisionObject* y) { return proxyIdOf(*x) < proxyIdOf(*y); });

  // Keep the algorithms of pairs that are still candidates, free the others, make the new ones.
  const btCollisionObjectWrapper self(nullptr, trigger.getCollisionShape(), &trigger, trigger.getWorldTransform(), -1,
                                      -1);
  // Cleared without release: what is left from the last swap was either freed or carried over.
  // With pairs 3, 5, 9 and candidates 5, 7, 9, the loop frees 3, keeps 5 and 9 and makes 7.
  merged_.clear();
  auto kept = slot.pairs.begin();
  for (const btCollisionObject* other : candidates_) {
    const int id = proxyIdOf(*other);
    for (; kept != slot.pairs.end() && kept->proxyId < id; ++kept) release(*kept);
    const btCollisionObjectWrapper wrap(nullptr, other->getCollisionShape(), other, other->getWorldTransform(), -1, -1);
    if (kept != slot.pairs.end() && kept->proxyId == id && kept->other == other &&
        kept->shape == other->getCollisionShape()) {
      merged_.push_back(*kept++);
    } else {
      // Same proxy but another shape: the old algorithm was chosen for the old shape and must go.
      if (kept != slot.pairs.end() && kept->proxyId == id) release(*kept++);
      btCollisionAlgorithm* algorithm = dispatcher_.findAlgorithm(&self, &wrap, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
      // No pair is stored, so the next test asks again.
      if (!algorithm) continue;
      merged_.push_back({id, other, other->getCollisionShape(), algorithm});
    }
    ReportedContacts contacts(&self, &wrap, result);
    // In both branches the last merged entry is this pair. The callback runs in here, so it must
    // not call test or forget on this object.
    merged_.back().algorithm->processCollision(&self, &wrap, info_, &contacts);
  }
  for (; kept != slot.pairs.end(); ++kept) release(*kept);
  slot.pairs.swap(merged_);
}

}  // namespace fernway
