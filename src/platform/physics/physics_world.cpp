#include "platform/physics/physics_world.hpp"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/core/scene_object.hpp"
#include "platform/physics/bullet_convert.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/configurable_joint.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/trigger_contacts.hpp"

namespace fernway {

namespace {

// A contact point this close (or closer) counts as touching for collision reports.
constexpr float kContactOffset = 0.01f;
// Rays longer than this are cut: Bullet loses precision far out.
constexpr float kMaxRayLength = 1.0e5f;

// The wrapper's own shape is a compound's child where there is one. It can also be a temporary
// shape without a user pointer, such as a single mesh triangle; then the object's root shape names
// the collider.
Collider* colliderOfWrapper(const btCollisionObjectWrapper& wrap) {
  if (void* p = wrap.getCollisionShape()->getUserPointer()) return static_cast<Collider*>(p);
  return static_cast<Collider*>(wrap.getCollisionObject()->getCollisionShape()->getUserPointer());
}

// Each object has its own ignore list, so both are asked.
bool collidesWith(const btCollisionObject& a, const btCollisionObject& b) {
  return a.checkCollideWith(&b) && b.checkCollideWith(&a);
}

// The Bullet transform of a collider's shape: its object's, then a compound child's.
btTransform shapeTransform(const btCollisionObject& object, int child) {
  const btCollisionShape* shape = object.getCollisionShape();
  // A child index of -1 means that no compound child is meant, and the object's transform is the
  // answer.
  if (child >= 0 && shape->isCompound()) {
    return object.getWorldTransform() * static_cast<const btCompoundShape*>(shape)->getChildTransform(child);
  }
  return object.getWorldTransform();
}

// Ray query with our own filtering: layers of the collider's object (never Bullet's two-way group
// and mask test), triggers optional, colliders that contain the origin skipped, back faces of
// meshes skipped.
struct RayQuery : btCollisionWorld::RayResultCallback {
  Vec3 from;
  LayerMask mask;
  bool hitTriggers;
  bool collectAll;
  Collider* nearest = nullptr;
  btVector3 nearestNormal{0, 0, 0};
  const Collider* judged = nullptr;  // the last collider filtered, and whether it passed
  bool accepted = false;
  std::vector<std::pair<float, RaycastHit>> all;  // fraction, hit (one per collider)

  RayQuery(const Vec3& origin, LayerMask layers, bool triggers, bool every)
      : from(origin), mask(layers), hitTriggers(triggers), collectAll(every) {
    m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  }

  // Bullet asks this of each object before it casts against it, and reads the flags after.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!hitTriggers && (proxy->m_collisionFilterGroup & bt::kTrigger) != 0) return false;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const Shapes shapes = look(*object->getCollisionShape());
    if (!shapes.onMaskedLayer) return false;  // nothing it could report passes the mask
    // GJK keeps rays that start near a large box (or any flat-faced shape) exact, where the
    // default sub-simplex cast misses them; on spheres and capsules it is exact too and twice as
    // fast.
    auto& flags = const_cast<RayQuery*>(this)->m_flags;
    if (shapes.flatFaces) {
      flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    } else {
      flags &= ~static_cast<unsigned>(btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest);
    }
    return true;
  }

  struct Shapes {
    bool onMaskedLayer = false;  // a collider of the shape is on a layer of the mask
    bool flatFaces = false;      // a box, a hull or such among them
  };
  Shapes look(const btCollisionShape& shape) const {
    if (!shape.isCompound()) {
      const auto* collider = static_cast<const Collider*>(shape.getUserPointer());
      return {!collider || mask.contains(collider->object().layer()), shape.isPolyhedral()};
    }
    Shapes out;
    const auto& compound = static_cast<const btCompoundShape&>(shape);
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
      const Shapes child = look(*compound.getChildShape(i));
      out.onMaskedLayer |= child.onMaskedLayer;
      out.flatFaces |= child.flatFaces;
    }
    return out;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const btCollisionObject& object = *r.m_collisionObject;
    // For a compound Bullet passes the child's number in m_triangleIndex. For a mesh the same
    // field is a triangle number, so it is not used as a child.
    const int child =
        object.getCollisionShape()->isCompound() && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* collider = PhysicsWorld::colliderOf(object, child);
    // Returning the current fraction leaves the ray as long as it was, as if nothing had been hit.
    if (!collider) return m_closestHitFraction;
    // A mesh reports each triangle the ray crosses: judge each collider once.
    if (collider != judged) {
      judged = collider;
      accepted = mask.contains(collider->object().layer()) && !startsInside(*collider, object, child);
    }
    if (!accepted) return m_closestHitFraction;
    const btVector3 normal =
        normalInWorldSpace ? r.m_hitNormalLocal : object.getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // The closest fraction is never lowered here, so the ray runs its full length. Each collider
    // keeps its nearest hit: a mesh crossed at 0.6 and then at 0.3 ends up with 0.3.
    if (collectAll) {
      auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.second.collider == collider; });
      if (it == all.end()) {
        all.push_back({r.m_hitFraction, RaycastHit{{}, bt::toVec3(normal), 0.0f, collider}});
      } else if (r.m_hitFraction < it->first) {
        *it = {r.m_hitFraction, RaycastHit{{}, bt::toVec3(normal), 0.0f, collider}};
      }
      return m_closestHitFraction;
    }
    // Lowering the fraction shortens the ray, so later hits have to be nearer to count.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = &object;
    nearest = collider;
    nearestNormal = normal;
    return r.m_hitFraction;
  }

  bool startsInside(const Collider& collider, const btCollisionObject& object, int child) const {
    // Meshes have no inside; back faces are filtered instead.
    if (child < 0 && object.getCollisionShape()->isConcave()) return false;
    return collider.containsLocal(bt::toVec3(shapeTransform(object, child).invXform(bt::toBt(from))));
  }
};

}  // namespace

// Bullet's world, with its list of moving bodies in reach: each removal searches that list from
// the front, so a scene's bodies leaving one by one cost the square of their number.
struct BulletWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void forgetMovingBodies() { m_nonStaticRigidBodies.clear(); }
  // A body still in the world after its list was forgotten moves again.
  void keepMoving(btRigidBody& body) {
    if (!body.isStaticObject() && m_nonStaticRigidBodies.findLinearSearch(&body) == m_nonStaticRigidBodies.size()) {
      m_nonStaticRigidBodies.push_back(&body);
    }
  }
};

struct PhysicsWorld::Bullet {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  BulletWorld world{&dispatcher, &broadphase, &solver, &config};
  TriggerContacts triggers{config, broadphase, world.getDispatchInfo()};
};

// ---- Rays and collisions ----

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
// Unlike rigidbody(), this needs a hit with a collider set.
Transform& RaycastHit::transform() const { return collider->transform(); }
SceneObject& Collision::object() const { return collider->object(); }
Transform& Collision::transform() const { return collider->transform(); }

// The lower serial goes first, so both argument orders give the same pair: serials 7 and 3 give
// (3, 7) either way. Lookups and sorted lists depend on this.
PhysicsWorld::Pair PhysicsWorld::makePair(Collider* x, Collider* y) {
  if (y->serial_ < x->serial_) std::swap(x, y);
  return Pair{x, y, x->serial_, y->serial_};
}

// ---- The world ----

PhysicsWorld::PhysicsWorld() : bullet_(std::make_unique<Bullet>()), world_(&bullet_->world) {
  world_->setGravity(bt::toBt(gravity_));
  // Static objects and controllers update their own bounds when they move.
  world_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Components outlive the world only when torn down out of order; cut them loose.
  for (ConfigurableJoint* j : std::vector(joints_)) forget(*j);
  for (Rigidbody* b : std::vector(bodies_)) {
    if (b) forget(*b);
  }
  for (auto* list : {&statics_, &triggers_}) {
    for (Collider* c : std::vector(*list)) {
      if (c) forget(*c);
    }
  }
  for (CharacterController* c : std::vector(controllers_)) forget(*c);
}

void PhysicsWorld::sceneUnloading(Engine&, Scene&) {
  dropAllPairs();
  bullet_->world.forgetMovingBodies();
  unloading_ = true;
  unloadingBodies_ = bodies_.size();
  for (std::size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->listSlot_ = i;
  for (auto* list : {&statics_, &triggers_}) {
    for (std::size_t i = 0; i < list->size(); ++i) (*list)[i]->listSlot_ = i;
  }
}

void PhysicsWorld::sceneLoaded(Engine&, Scene&) {
  if (!unloading_) return;
  unloading_ = false;
  for (std::size_t i = 0; i < unloadingBodies_; ++i) {
    if (bodies_[i] && bodies_[i]->inWorld_) bullet_->world.keepMoving(*bodies_[i]->body_);
  }
  std::erase(bodies_, nullptr);
  std::erase(statics_, nullptr);
  std::erase(triggers_, nullptr);
}

template <class T>
void PhysicsWorld::leaveList(std::vector<T*>& list, T& item) {
  if (unloading_ && item.listSlot_ < list.size() && list[item.listSlot_] == &item) {
    list[item.listSlot_] = nullptr;
    return;
  }
  std::erase(list, &item);
}

void PhysicsWorld::dropAllPairs() {
  triggerPairs_.clear();
  events_.clear();
  contacts_.clear();
  freeContacts_.clear();
  contactOrder_.clear();
  newContacts_.clear();
  for (const Pair& p : ignored_) {
    btCollisionObject* a = objectOf(*p.a);
    btCollisionObject* b = objectOf(*p.b);
    if (a && b) {
      a->setIgnoreCollisionCheck(b, false);
      b->setIgnoreCollisionCheck(a, false);
    }
  }
  ignored_.clear();
  for (Collider* c : moved_) c->moved_ = false;
  moved_.clear();
  // From the end, each in constant time: a removal moves the last pair into the hole.
  btOverlappingPairCache& cache = *bullet_->broadphase.getOverlappingPairCache();
  for (int n = cache.getNumOverlappingPairs(); n > 0; n = cache.getNumOverlappingPairs()) {
    const btBroadphasePair& last = cache.getOverlappingPairArray()[n - 1];
    cache.removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, &bullet_->dispatcher);
  }
}

void PhysicsWorld::setGravity(const Vec3& gravity) {
  gravity_ = gravity;
  world_->setGravity(bt::toBt(gravity));
  for (Rigidbody* b : bodies_) {
    if (b && b->inWorld_ && b->useGravity) b->body_->setGravity(bt::toBt(gravity));
  }
}

// For a compound the child index decides, and an index out of range gives null, which callers must
// expect. For a plain shape the index is ignored.
Collider* PhysicsWorld::colliderOf(const btCollisionObject& object, int childIndex) {
  const btCollisionShape* shape = object.getCollisionShape();
  if (shape->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
    shape = compound->getChildShape(childIndex);
  }
  return static_cast<Collider*>(shape->getUserPointer());
}

// The collider's own object is checked first: a trigger below a body has body_ set too, yet
// collides through its own object. Null means there is nothing in Bullet to act on.
btCollisionObject* PhysicsWorld::objectOf(const Collider& collider) const {
  if (collider.object_) return collider.object_.get();
  if (collider.body_ && collider.body_->body_) return collider.body_->body_.get();
  return nullptr;
}

// ---- Registration ----

namespace {

// The nearest enabled body on the collider's object or above it.
Rigidbody* bodyAbove(const Collider& collider, const PhysicsWorld& world) {
  // Starts at the collider's own object and climbs, so the nearest suitable body wins. A disabled
  // or unregistered body is passed over and the search goes on above it.
  for (const Transform* t = &collider.transform(); t; t = t->parent()) {
    if (Rigidbody* b = t->object().getComponent<Rigidbody>(); b && b->isActiveAndEnabled() && b->registeredIn(world)) {
      return b;
    }
  }
  return nullptr;
}

}  // namespace

// A collider joins the nearest body if it can; triggers and shapes that cannot join get their own
// collision object. Adding one that is already registered does nothing.
void PhysicsWorld::addCollider(Collider& c) {
  if (c.world_) return;
  c.world_ = this;
  c.serial_ = nextSerial_++;
  // Runs before either path below, because both may lead to buildShape.
  c.prepareShape();
  Rigidbody* body = bodyAbove(c, *this);
  if (body && !c.isTrigger && c.canJoinBody()) {
    c.body_ = body;
    body->colliders_.push_back(&c);
    body->rebuild();
    return;
  }
  if (body && !c.isTrigger) {
    c.engine().log().warning(
        fmt::format("{} on '{}' cannot be part of a Rigidbody; it stays static", c.typeInfo().name, c.object().path()));
  }
  c.body_ = body;  // a trigger moves with its transform but counts as part of the body
  addStandalone(c);
}

void PhysicsWorld::removeCollider(Collider& c) {
  if (c.world_ != this) return;
  if (unloading_) {
    // Its body goes with the scene too: no shape is rebuilt for it.
    forget(c);
    return;
  }
  dropPairsOf(c);
  if (c.object_) {
    removeStandalone(c);
  } else if (c.body_) {
    Rigidbody& body = *c.body_;
    std::erase(body.colliders_, &c);
    body.rebuild();
  }
  c.body_ = nullptr;
  c.shape_ = nullptr;
  c.world_ = nullptr;
}

void PhysicsWorld::forget(Collider& c) {
  if (c.world_ != this) return;
  // Controllers have a list of their own. The cast only yields the pointer to look for in it.
  if (c.character_) std::erase(controllers_, static_cast<CharacterController*>(&c));
  dropPairsOf(c);
  if (c.object_) {
    removeStandalone(c);
  } else if (c.body_) {
    // The body's shape holds this collider's: take the body out until it is rebuilt.
    Rigidbody& body = *c.body_;
    std::erase(body.colliders_, &c);
    body.removeFromWorld();
    // No rebuild happens now; the flag leaves it for later, and until then the body is out of
    // Bullet's world.
    body.needsRebuild_ = true;
  }
  c.body_ = nullptr;
  c.shape_ = nullptr;
  c.world_ = nullptr;
}

void PhysicsWorld::addStandalone(Collider& c) {
  const Transform& t = c.transform();
  const Vec3 position = t.position();
  const Quat rotation = t.rotation();
  const Vec3 scale = t.lossyScale();
  btCollisionShape& shape = c.buildShape(glm::abs(scale));
  // This pointer is how colliderOf gets from a Bullet hit back to the collider, so a newly built
  // shape needs it set again.
  shape.setUserPointer(&c);
  c.shape_ = &shape;
  std::unique_ptr<btCollisionObject> object;
  if (c.isTrigger) {
    // A ghost object without contact response overlaps others but pushes nothing.
    object = std::make_unique<btGhostObject>();
    object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT);
  } else {
    object = std::make_unique<btCollisionObject>();
    object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  }
  object->setCollisionShape(&shape);
  object->setUserPointer(&c);
  // The shape is built with the absolute scale but placed with the signed one, so a mirrored
  // object keeps its shape on the mirrored side: centre x = 1 at scale -2 lands at -2.
  object->setWorldTransform(bt::toBt(position + rotation * (c.shapeCenter() * scale), rotation));
  // Bounds are refreshed when the transform moves (its watcher tells), not by every step.
  object->forceActivationState(ISLAND_SLEEPING);
  world_->addCollisionObject(object.get(), c.isTrigger ? bt::kTrigger : bt::kStatic,
                             c.isTrigger ? bt::kTriggerMask : bt::kStaticMask);
  c.object_ = std::move(object);
  // Remembered so that syncMoved can tell a real change from a notice that left the pose the same.
  c.syncedPosition_ = position;
  c.syncedRotation_ = rotation;
  c.syncedScale_ = scale;
  c.transform().addWatcher(c.watch_);
  (c.isTrigger ? triggers_ : statics_).push_back(&c);
}

void PhysicsWorld::removeStandalone(Collider& c) {
  c.transform().removeWatcher(c.watch_);
  if (c.moved_) std::erase(moved_, &c);
  c.moved_ = false;
  bullet_->triggers.forget(*c.object_);
  world_->removeCollisionObject(c.object_.get());
  c.object_.reset();
  // Both lists: isTrigger may have changed since the collider registered.
  leaveList(statics_, c);
  leaveList(triggers_, c);
}

void PhysicsWorld::transformMoved(Collider& c) {
  // The flag keeps a collider from being queued twice, however often its transform changes before
  // the next sync. A collider inside a body's shape has no object of its own to move.
  if (c.moved_ || !c.object_) return;
  c.moved_ = true;
  moved_.push_back(&c);
}

void PhysicsWorld::syncMoved() {
  for (Collider* c : moved_) {
    // Cleared before the early exits below, so a skipped collider can be queued again at its next
    // change.
    c->moved_ = false;
    const Transform& t = c->transform();
    const Vec3 position = t.position();
    const Quat rotation = t.rotation();
    const Vec3 scale = t.lossyScale();
    if (position == c->syncedPosition_ && rotation == c->syncedRotation_ && scale == c->syncedScale_) continue;
    // NaN compares unequal to everything, so a bad pose gets past the test above and is caught
    // here. It is not stored as synced, and the next finite pose is applied as usual.
    if (!bt::finite(position, rotation, scale)) {
      warnBadPose(*c);
      continue;
    }
    // Only a change of scale needs a new shape; moving and turning keep the old one.
    if (scale != c->syncedScale_) rebuildStandaloneShape(*c, scale);
    c->object_->setWorldTransform(bt::toBt(position + rotation * (c->shapeCenter() * scale), rotation));
    // The world does not refresh all bounds by itself, so without this, rays and overlaps would
    // look for the object at its old place.
    world_->updateSingleAabb(c->object_.get());
    c->syncedPosition_ = position;
    c->syncedRotation_ = rotation;
    c->syncedScale_ = scale;
  }
  moved_.clear();
}

void PhysicsWorld::warnBadPose(const Component& c) {
  c.engine().log().warning(fmt::format("{} on '{}': the transform is not finite; the physics keeps its last pose",
                                       c.typeInfo().name, c.object().path()));
}

void PhysicsWorld::rebuildStandaloneShape(Collider& c, const Vec3& scale) {
  // Bullet caches per-pair algorithms by shape: the object leaves the world while it changes.
  const int group = c.object_->getBroadphaseHandle()->m_collisionFilterGroup;
  // Read together with the group before the removal, which destroys the broadphase handle holding
  // both.
  const int mask = c.object_->getBroadphaseHandle()->m_collisionFilterMask;
  world_->removeCollisionObject(c.object_.get());
  // May free the previous shape, another reason for the object to be out of the world here.
  btCollisionShape& shape = c.buildShape(glm::abs(scale));
  shape.setUserPointer(&c);
  c.shape_ = &shape;
  c.object_->setCollisionShape(&shape);
  world_->addCollisionObject(c.object_.get(), group, mask);
}

void PhysicsWorld::addBody(Rigidbody& body) {
  if (body.world_) return;
  body.world_ = this;
  bodies_.push_back(&body);
  // Adopt the colliders below that now have this as their nearest body.
  for (Collider* c : body.object().getComponentsInChildren<Collider>(true)) {
    // A collider that is not registered yet is skipped, as it looks for its body when it is added.
    // One with a nearer body stays with that body.
    if (c->world_ != this || c->character_ || bodyAbove(*c, *this) != &body) continue;
    if (c->isTrigger || !c->canJoinBody()) {
      // Triggers and meshes keep their own objects and only note the body they count towards.
      c->body_ = &body;
      continue;
    }
    // Must run while the old Bullet object can still be found. The pair records go too, so a
    // contact that continues is reported as a new one.
    dropPairsOf(*c);
    if (c->object_)
      removeStandalone(*c);
    else if (c->body_) {
      // The collider belonged to another body until now; that body has to give up its shape before
      // this one takes it.
      Rigidbody& old = *c->body_;
      std::erase(old.colliders_, c);
      old.rebuild();
    }
    c->body_ = &body;
    body.colliders_.push_back(c);
  }
  // Creation order keeps the compound's children (and so the simulation) reproducible.
  std::sort(body.colliders_.begin(), body.colliders_.end(),
            [](const Collider* a, const Collider* b) { return a->serial_ < b->serial_; });
  body.rebuild();
}

void PhysicsWorld::removeBody(Rigidbody& body) {
  if (body.world_ != this) return;
  if (unloading_) {
    // Its colliders go with the scene too: none falls back to being static.
    forget(body);
    return;
  }
  dropJointsOf(body);
  body.removeFromWorld();
  leaveList(bodies_, body);
  body.world_ = nullptr;
  std::vector<Collider*> orphans;
  orphans.swap(body.colliders_);
  const std::vector<Collider*> detached = detachStandalones(body);
  // Its colliders fall back to the next body above, or become static.
  for (Collider* c : orphans) {
    dropPairsOf(*c);
    c->body_ = nullptr;
    c->shape_ = nullptr;
    c->world_ = nullptr;
    addCollider(*c);
  }
  for (Collider* c : detached) c->body_ = bodyAbove(*c, *this);
}

std::vector<Collider*> PhysicsWorld::detachStandalones(const Rigidbody& body) {
  std::vector<Collider*> detached;
  for (auto* list : {&statics_, &triggers_}) {
    for (Collider* c : *list) {
      if (!c || c->body_ != &body) continue;
      c->body_ = nullptr;
      detached.push_back(c);
    }
  }
  return detached;
}

void PhysicsWorld::forget(Rigidbody& body) {
  if (body.world_ != this) return;
  dropJointsOf(body);
  body.removeFromWorld();
  leaveList(bodies_, body);
  body.world_ = nullptr;
  for (Collider* c : body.colliders_) {
    dropPairsOf(*c);
    c->body_ = nullptr;
    c->shape_ = nullptr;
    c->world_ = nullptr;
  }
  body.colliders_.clear();
  // While a scene unloads, what rides on the body goes with it.
  if (!unloading_) detachStandalones(body);
}

void PhysicsWorld::addController(CharacterController& controller) {
  if (controller.world_) return;
  controller.world_ = this;
  // Controllers draw from the same sequence as other colliders, so the two kinds can be ordered
  // within one pair.
  controller.serial_ = nextSerial_++;
  controller.sync();
  controllers_.push_back(&controller);
}

void PhysicsWorld::removeController(CharacterController& controller) {
  if (controller.world_ != this) return;
  dropPairsOf(controller);
  std::erase(controllers_, &controller);
  if (controller.object_) {
    world_->removeCollisionObject(controller.object_.get());
    controller.object_.reset();
  }
  controller.shape_ = nullptr;
  controller.world_ = nullptr;
}

void PhysicsWorld::addJoint(ConfigurableJoint& joint) {
  if (joint.registered_) return;
  joint.registered_ = true;
  joints_.push_back(&joint);
}

void PhysicsWorld::removeJoint(ConfigurableJoint& joint) {
  if (!joint.registered_) return;
  joint.dissolve();
  joint.registered_ = false;
  std::erase(joints_, &joint);
}

void PhysicsWorld::forget(ConfigurableJoint& joint) {
  // Comes first because dissolve reaches Bullet through joint.world_.
  removeJoint(joint);
  joint.world_ = nullptr;
}

void PhysicsWorld::dropJointsOf(const Rigidbody& body) {
  for (ConfigurableJoint* j : joints_) {
    // The joint stays in joints_, so its beforeStep can form it again once the body is back.
    if (j->formed() && j->involves(body)) j->dissolve();
  }
}

// Removes every record that names the collider: trigger pairs, contacts and ignored pairs. No exit
// event is sent for what is dropped here. Callers must still have the collider's object or body in
// place.
void PhysicsWorld::dropPairsOf(const Collider& c) {
  const auto involves = [&](const Pair& p) { return p.a == &c || p.b == &c; };
  std::erase_if(triggerPairs_, involves);
  std::erase_if(contactOrder_, [&](int slot) {
    Contact& contact = contacts_[slot];
    if (!involves(contact.pair)) return false;
    // The slot is reset before it goes on the free list, so its next user starts from defaults.
    contact = Contact{};
    freeContacts_.push_back(slot);
    return true;
  });
  for (const Pair& p : ignored_) {
    if (!involves(p)) continue;
    btCollisionObject* a = objectOf(*p.a);
    btCollisionObject* b = objectOf(*p.b);
    // Either side may have no Bullet object at this moment; then there is no flag to clear, and
    // only the record goes.
    if (a && b) {
      a->setIgnoreCollisionCheck(b, false);
      b->setIgnoreCollisionCheck(a, false);
    }
  }
  std::erase_if(ignored_, involves);
}

// ---- Ignoring pairs ----

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
  if (&a == &b) return;
  btCollisionObject* oa = objectOf(a);
  btCollisionObject* ob = objectOf(b);
  if (a.world_ != this || b.world_ != this || !oa || !ob) {
    (a.world_ ? a : b).engine().log().warning("ignoreCollision needs two enabled colliders");
    return;
  }
  const Pair pair = makePair(&a, &b);
  const auto it = std::find(ignored_.begin(), ignored_.end(), pair);
  // Nothing to do when the pair is already in the wanted state, which also keeps it from being
  // listed twice.
  if (ignore == (it != ignored_.end())) return;
  oa->setIgnoreCollisionCheck(ob, ignore);
  ob->setIgnoreCollisionCheck(oa, ignore);
  if (!ignore) {
    ignored_.erase(it);
    return;
  }
  ignored_.push_back(pair);
  // A manifold made before the pair was ignored would otherwise keep pushing them apart.
  if (oa->getBroadphaseHandle() && ob->getBroadphaseHandle()) {
    // Removing the overlap discards its manifold through the dispatcher.
    bullet_->broadphase.getOverlappingPairCache()->removeOverlappingPair(
        oa->getBroadphaseHandle(), ob->getBroadphaseHandle(), &bullet_->dispatcher);
  }
}

bool PhysicsWorld::isIgnoringCollision(const Collider& a, const Collider& b) const {
  if (&a == &b || !a.world_ || !b.world_) return false;
  // The casts only serve to build the lookup key; neither collider is changed.
  const Pair pair = makePair(const_cast<Collider*>(&a), const_cast<Collider*>(&b));
  return std::find(ignored_.begin(), ignored_.end(), pair) != ignored_.end();
}

bool PhysicsWorld::overlapping(const Collider& a, const Collider& b) const {
  btCollisionObject* oa = objectOf(a);
  btCollisionObject* ob = objectOf(b);
  if (a.world_ != this || b.world_ != this || !oa || !ob || oa == ob) return false;
  struct Any : btCollisionWorld::ContactResultCallback {
    bool found = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      found = found || cp.getDistance() < 0;
      return 0;
    }
  } any;
  world_->contactPairTest(oa, ob, any);
  return any.found;
}

// ---- Stepping ----

// A body, its transform and its Bullet body lie apart on the heap, so a walk over thousands of
// bodies is a walk of cache misses unless those a little ahead are asked for early.
template <class Visit>
void PhysicsWorld::forEachBody(Visit visit) {
  // Fetching takes two stages. While body 0 is visited, body 8 itself is requested, and body 4,
  // requested earlier in a long walk, is asked to fetch the data it leads to.
  constexpr std::size_t kNear = 4;
  constexpr std::size_t kFar = 8;
  // The count is taken once, so a visit must not add or remove bodies.
  for (std::size_t i = 0, n = bodies_.size(); i < n; ++i) {
    if (i + kFar < n) __builtin_prefetch(bodies_[i + kFar]);
    if (i + kNear < n) bodies_[i + kNear]->prefetch();
    visit(*bodies_[i]);
  }
}

void PhysicsWorld::physicsStep(Engine& engine, float dt) {
  // Written as a negation so that NaN is refused along with zero and negative times.
  if (!(dt > 0.0f)) return;
  fixedDt_ = dt;
  beforeStep();
  // With zero substeps Bullet advances by exactly dt, without its own clock or interpolation.
  world_->stepSimulation(dt, 0);
  afterStep();
  // Handlers run only after the step and its bookkeeping are finished, so they may enable and
  // disable components.
  deliver(engine);
}

void PhysicsWorld::beforeStep() {
  forEachBody([&](Rigidbody& b) { b.beforeStep(fixedDt_); });
  syncMoved();
  for (CharacterController* c : controllers_) c->sync();
  // Joints come after the bodies, because forming one reads the bodies' current Bullet poses.
  for (ConfigurableJoint* j : joints_) j->beforeStep();
}

void PhysicsWorld::afterStep() {
  forEachBody([](Rigidbody& b) { b.afterStep(); });

  events_.clear();
  if (!triggers_.empty()) {
    // Triggers ride on transforms that the step may just have moved.
    syncMoved();
    for (CharacterController* c : controllers_) c->sync();
    // Gives the broadphase the bounds that belong to the new poses before the triggers are tested.
    world_->updateAabbs();
  }
  scratchPairs_.clear();
  findTriggerContacts(scratchPairs_);
  // Walk the sorted old and new lists: new only = enter, both = stay, old only = exit.
  std::size_t i = 0, j = 0;
  // Both lists must be sorted and free of duplicates, which findTriggerContacts sees to. Old pairs
  // A, B against new pairs B, C give exit A, stay B, enter C.
  while (i < triggerPairs_.size() || j < scratchPairs_.size()) {
    if (j == scratchPairs_.size() || (i < triggerPairs_.size() && triggerPairs_[i] < scratchPairs_[j])) {
      events_.push_back({EventKind::TriggerExit, triggerPairs_[i++], {}});
    } else if (i == triggerPairs_.size() || scratchPairs_[j] < triggerPairs_[i]) {
      events_.push_back({EventKind::TriggerEnter, scratchPairs_[j++], {}});
    } else {
      events_.push_back({EventKind::TriggerStay, scratchPairs_[j++], {}});
      ++i;
    }
  }
  // The new list becomes the old one of the next step, and the other's storage is used again.
  triggerPairs_.swap(scratchPairs_);
  findCollisions();
}

namespace {

// Finds what touches one trigger. Bullet's manifolds for objects without contact response go
// stale, so each trigger is tested afresh after every step (TriggerContacts keeps no points).
struct TriggerQuery : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  bool selfHasBody;
  std::vector<Collider*>* found;

  TriggerQuery(const btCollisionObject* trigger, bool hasBody, std::vector<Collider*>* out)
      : self(trigger), selfHasBody(hasBody), found(out) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (other == self || !collidesWith(*self, *other)) return false;
    // A trigger contact needs a body or a character controller on one side: a pair that can
    // never report (a trigger terrain under a trigger zone) skips the narrow phase. A trigger's
    // own object stands for the trigger collider, which may count as part of a body.
    if (selfHasBody || (proxy->m_collisionFilterGroup & (bt::kBody | bt::kCharacter))) return true;
    if (!(proxy->m_collisionFilterGroup & bt::kTrigger)) return false;
    const auto* trigger = static_cast<const Collider*>(other->getUserPointer());
    return trigger && trigger->attachedRigidbody();
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // Bullet also reports points that are close but still apart; a trigger counts only real
    // contact or overlap.
    if (cp.getDistance() > 0.0f) return 0;
    // The trigger may arrive on either side, so the other one is picked. The result can be null,
    // which the caller filters out.
    found->push_back(colliderOfWrapper(a->getCollisionObject() == self ? *b : *a));
    return 0;
  }
};

}  // namespace

void PhysicsWorld::findTriggerContacts(std::vector<Pair>& out) {
  std::vector<Collider*>& found = triggerFound_;  // kept, so that steady steps allocate nothing
  for (Collider* trigger : triggers_) {
    found.clear();
    TriggerQuery query(trigger->object_.get(), trigger->body_ != nullptr, &found);
    bullet_->triggers.test(*trigger->object_, query);
    for (Collider* other : found) {
      if (!other || other == trigger) continue;
      out.push_back(makePair(trigger, other));
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

namespace {

// The step that last saw a one-pair manifold touching, and the slot of its pair.
std::uint32_t markedStep(const btPersistentManifold& m) { return static_cast<std::uint32_t>(m.m_companionIdA); }
int markedSlot(const btPersistentManifold& m) { return m.m_companionIdB; }
// Keeps our own step and slot in the manifold, so the next step can recognise a lasting contact
// without a search.
void mark(btPersistentManifold& m, std::uint32_t step, int slot) {
  m.m_companionIdA = static_cast<int>(step);
  m.m_companionIdB = slot;
}

constexpr int kPrefetchAhead = 8;

// Its count and marks, and its first point.
void prefetch(const btPersistentManifold& m) {
  __builtin_prefetch(&m.m_companionIdA);
  __builtin_prefetch(&m.getContactPoint(0).m_distance1);
}

// A positive distance is a gap: 0.005 still counts as touching, 0.02 does not. The tolerance keeps
// resting bodies from losing contact over tiny gaps.
bool touching(const btPersistentManifold& m) {
  for (int k = 0; k < m.getNumContacts(); ++k) {
    if (m.getContactPoint(k).getDistance() <= kContactOffset) return true;
  }
  return false;
}

}  // namespace

// Takes two routes. A manifold that carries the last step's mark goes straight to its contact
// slot. The points of the others are gathered in touches_, sorted by pair and looked up among the
// known contacts. Only pairs not known before produce an event; a contact that ends just frees its
// slot.
void PhysicsWorld::findCollisions() {
  btCollisionDispatcher& dispatcher = bullet_->dispatcher;
  // Static and kinematic bodies do not count as dynamic, and a collision is reported only if at
  // least one side does.
  const auto isDynamic = [](const btCollisionObject* o) {
    return o->getInternalType() == btCollisionObject::CO_RIGID_BODY && !o->isStaticOrKinematicObject();
  };
  // New manifolds are marked 0: the step count skips it.
  const std::uint32_t before = contactStep_;
  // When the count would wrap round to 0 it goes on at 1.
  contactStep_ = contactStep_ + 1 == 0 ? 1 : contactStep_ + 1;
  const std::uint32_t now = contactStep_;
  std::size_t live = 0;  // slots seen touching this step
  touches_.clear();
  const int count = dispatcher.getNumManifolds();
  for (int m = 0; m < count; ++m) {
    btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    // The manifolds are scattered over the heap and the step has pushed most out of the cache: ask
    // for those a few ahead while this one is read.
    if (m + kPrefetchAhead < count) prefetch(*dispatcher.getManifoldByIndexInternal(m + kPrefetchAhead));
    if (!touching(*manifold)) continue;
    // A one-pair manifold that touched at the last step: its pair touches on.
    if (markedStep(*manifold) == before) {
      const auto slot = static_cast<std::size_t>(markedSlot(*manifold));
      // The mark alone is not enough, since the slot may have been freed or given to another pair
      // meanwhile. The contact must still name this very manifold.
      if (slot < contacts_.size() && contacts_[slot].manifold == manifold) {
        Contact& contact = contacts_[slot];
        contact.step = now;
        mark(*manifold, now, static_cast<int>(slot));
        ++live;
        continue;
      }
    }
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    if (!isDynamic(o0) && !isDynamic(o1)) continue;
    const bool compound0 = o0->getCollisionShape()->isCompound();
    const bool compound1 = o1->getCollisionShape()->isCompound();
    // Without compounds a manifold is one pair of colliders: one entry will do.
    const bool onePair = !compound0 && !compound1;
    for (int k = 0; k < manifold->getNumContacts(); ++k) {
      const btManifoldPoint& point = manifold->getContactPoint(k);
      if (point.getDistance() > kContactOffset) continue;
      // For a compound the point's index is the child's number, which tells which of the body's
      // colliders was touched.
      Collider* c0 = colliderOf(*o0, compound0 ? point.m_index0 : -1);
      Collider* c1 = colliderOf(*o1, compound1 ? point.m_index1 : -1);
      if (c0 && c1 && c0 != c1) touches_.push_back({makePair(c0, c1), m, k, onePair});
      // One entry is enough here, as describeContact goes through the remaining points itself.
      if (onePair) break;
    }
  }
  // Sorting by pair puts each pair's touches in one run, even from several manifolds. Manifold and
  // point then settle the order within the run, which describeContact relies on.
  std::sort(touches_.begin(), touches_.end(), [](const Touch& x, const Touch& y) {
    if (x.pair < y.pair || y.pair < x.pair) return x.pair < y.pair;
    return x.manifold != y.manifold ? x.manifold < y.manifold : x.point < y.point;
  });
  // Each pair touching now and not after the last step begins a collision.
  newContacts_.clear();
  for (std::size_t k = 0; k < touches_.size();) {
    std::size_t end = k + 1;
    while (end < touches_.size() && touches_[end].pair == touches_[k].pair) ++end;
    const Pair& pair = touches_[k].pair;
    int slot = findContact(pair);
    if (slot < 0) {
      events_.push_back({EventKind::CollisionEnter, pair, describeContact(&touches_[k], touches_.data() + end)});
      slot = addContact(pair);
      // Kept apart from contactOrder_ until sweepContacts merges it in. The runs come in pair
      // order, so this list is sorted as well.
      newContacts_.push_back(slot);
    } else if (contacts_[static_cast<std::size_t>(slot)].step != now) {
      // Counts a known pair once: if the quick route has already stamped it this step, it is not
      // added again.
      ++live;
    }
    Contact& contact = contacts_[static_cast<std::size_t>(slot)];
    contact.step = now;
    // Only a pair with a single one-pair manifold can go on without a lookup.
    const bool single = end == k + 1 && touches_[k].onePair;
    btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(touches_[k].manifold);
    // Null sends the pair through the lookup again at the next step, because no single manifold
    // can speak for it.
    contact.manifold = single ? manifold : nullptr;
    if (single) mark(*manifold, now, slot);
    k = end;
  }
  sweepContacts(live);
}

// contactOrder_ holds slot numbers sorted by their pairs, which allows a binary search. Contacts
// added in this step are not in it yet. Returns -1 for an unknown pair.
int PhysicsWorld::findContact(const Pair& pair) const {
  const auto it = std::lower_bound(contactOrder_.begin(), contactOrder_.end(), pair,
                                   [&](int slot, const Pair& p) { return contacts_[slot].pair < p; });
  return it != contactOrder_.end() && contacts_[*it].pair == pair ? *it : -1;
}

// Takes a freed slot if there is one and grows contacts_ otherwise. Slots are indices, so growth
// does not upset the numbers kept elsewhere. The caller stamps the step and puts the slot in
// order.
int PhysicsWorld::addContact(const Pair& pair) {
  int slot = 0;
  if (freeContacts_.empty()) {
    slot = static_cast<int>(contacts_.size());
    contacts_.emplace_back();
  } else {
    slot = freeContacts_.back();
    freeContacts_.pop_back();
  }
  contacts_[static_cast<std::size_t>(slot)].pair = pair;
  return slot;
}

void PhysicsWorld::sweepContacts(std::size_t live) {
  // In a steady step every pair touches on and none begins: nothing to do.
  if (live == contactOrder_.size() && newContacts_.empty()) return;
  const std::uint32_t now = contactStep_;
  scratchOrder_.clear();
  auto added = newContacts_.begin();
  const auto byPair = [&](int x, int y) { return contacts_[x].pair < contacts_[y].pair; };
  // Drops the ended contacts and merges the new ones in a single pass, keeping the order by pair.
  // With A, C, D known, C ended and B new, the result is A, B, D.
  for (int slot : contactOrder_) {
    Contact& contact = contacts_[static_cast<std::size_t>(slot)];
    if (contact.step != now) {
      contact = Contact{};
      freeContacts_.push_back(slot);
      continue;
    }
    // Runs only for a slot that is kept: an ended one has already lost the pair this compares
    // with.
    for (; added != newContacts_.end() && byPair(*added, slot); ++added) scratchOrder_.push_back(*added);
    scratchOrder_.push_back(slot);
  }
  // What remains belongs after the last kept pair.
  scratchOrder_.insert(scratchOrder_.end(), added, newContacts_.end());
  contactOrder_.swap(scratchOrder_);
}

// Describes the collision from the side of pair.a, with pair.b as the other collider. The touches
// from first to end must belong to one pair, and contacts beyond the array's capacity are left
// out.
Collision PhysicsWorld::describeContact(const Touch* first, const Touch* end) const {
  // Velocities from before the step: how fast they met, not what the solver left.
  const auto velocityOf = [](const Collider* c) { return c->body_ ? c->body_->velocityBefore_ : Vec3(0.0f); };
  const Pair& pair = first->pair;
  Collision c;
  c.collider = pair.b;
  c.thisCollider = pair.a;
  c.rigidbody = pair.b->body_;
  // The other's velocity minus our own: if a moves at 3 along x towards a resting b, the result is
  // -3 along x. A collider without a body counts as at rest.
  c.relativeVelocity = velocityOf(pair.b) - velocityOf(pair.a);
  btCollisionDispatcher& dispatcher = bullet_->dispatcher;
  const int capacity = static_cast<int>(c.contacts.size());
  int lastManifold = -1;
  for (const Touch* t = first; t != end && c.contactCount < capacity; ++t) {
    if (t->manifold == lastManifold) continue;  // its points were all taken below
    lastManifold = t->manifold;
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(t->manifold);
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    const bool compound0 = o0->getCollisionShape()->isCompound();
    const bool compound1 = o1->getCollisionShape()->isCompound();
    // Walks the manifold itself from the first recorded point, since a one-pair manifold has only
    // that point in the list.
    for (int k = t->point; k < manifold->getNumContacts() && c.contactCount < capacity; ++k) {
      const btManifoldPoint& point = manifold->getContactPoint(k);
      if (point.getDistance() > kContactOffset) continue;
      Collider* c0 = colliderOf(*o0, compound0 ? point.m_index0 : -1);
      Collider* c1 = colliderOf(*o1, compound1 ? point.m_index1 : -1);
      // A compound's manifold mixes points from several collider pairs; those of other pairs are
      // passed over.
      if (!c0 || !c1 || !(makePair(c0, c1) == pair)) continue;
      // Bullet's normal points from body 1 to body 0: towards a when a is body 0's collider.
      const btVector3 normal = c0 == pair.a ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
      // The reported point lies halfway between the two surfaces.
      c.contacts[c.contactCount++] = {bt::toVec3((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f),
                                      bt::toVec3(normal), point.getDistance()};
    }
  }
  return c;
}

namespace {

// The same collision seen from the other side: the colliders trade places, and the velocity and
// normals turn round. The points and distances are the same for both.
Collision mirrored(const Collision& c) {
  Collision m = c;
  std::swap(m.collider, m.thisCollider);
  m.rigidbody = m.collider->attachedRigidbody();
  m.relativeVelocity = -c.relativeVelocity;
  for (int i = 0; i < m.contactCount; ++i) m.contacts[i].normal = -m.contacts[i].normal;
  return m;
}

template <class Hook>
void tellObject(Engine& engine, Collider& receiver, const char* what, Hook hook) {
  SceneObject& object = receiver.object();
  const auto& components = object.components();
  // Walks by index because a handler may add or remove components. Those added meanwhile lie
  // beyond n and are not told; the second test stops the walk if the list has become shorter.
  for (std::size_t i = 0, n = components.size(); i < n && i < components.size(); ++i) {
    Component& c = *components[i];
    if (!c.isActiveAndEnabled()) continue;
    engine.guard(c, what, [&] { hook(c); });
  }
}

}  // namespace

void PhysicsWorld::deliver(Engine& engine) {
  if (events_.empty()) return;
  std::vector<Event> events;
  // The events are moved to a local list, so the one walked here cannot change while handlers run.
  events.swap(events_);
  for (const Event& e : events) {
    Collider& a = *e.pair.a;
    Collider& b = *e.pair.b;
    // Asked again before each side is told, because an earlier handler may have disabled or
    // removed either collider.
    const auto bothEnabled = [&] { return a.world_ == this && b.world_ == this; };
    switch (e.kind) {
      case EventKind::TriggerEnter:
        if (bothEnabled()) tellObject(engine, a, "onTriggerEnter", [&](Component& c) { c.onTriggerEnter(b); });
        if (bothEnabled()) tellObject(engine, b, "onTriggerEnter", [&](Component& c) { c.onTriggerEnter(a); });
        break;
      case EventKind::TriggerStay:
        if (bothEnabled()) tellObject(engine, a, "onTriggerStay", [&](Component& c) { c.onTriggerStay(b); });
        if (bothEnabled()) tellObject(engine, b, "onTriggerStay", [&](Component& c) { c.onTriggerStay(a); });
        break;
      case EventKind::TriggerExit:
        tellObject(engine, a, "onTriggerExit", [&](Component& c) { c.onTriggerExit(b); });
        tellObject(engine, b, "onTriggerExit", [&](Component& c) { c.onTriggerExit(a); });
        break;
      case EventKind::CollisionEnter: {
        // Made before a's handlers run, because it reads the collider's body, which they may
        // change.
        const Collision forB = mirrored(e.forA);
        if (bothEnabled()) tellObject(engine, a, "onCollisionEnter", [&](Component& c) { c.onCollisionEnter(e.forA); });
        if (bothEnabled()) tellObject(engine, b, "onCollisionEnter", [&](Component& c) { c.onCollisionEnter(forB); });
        break;
      }
    }
  }
  if (events_.empty()) events.swap(events_);  // keep the storage
}

// ---- Queries ----

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                LayerMask mask, QueryTriggers triggers) const {
  const float length2 = glm::dot(direction, direction);
  if (!(length2 > 0.0f) || !std::isfinite(length2) || !(maxDistance > 0.0f)) return std::nullopt;
  const Vec3 dir = direction / std::sqrt(length2);
  const float length = std::min(maxDistance, kMaxRayLength);
  float fraction = 0.0f;
  Vec3 normal(0.0f);
  Collider* nearest = nearestOnSegment(origin, origin + dir * length, mask, triggers, fraction, normal);
  if (!nearest) return std::nullopt;
  const float distance = fraction * length;
  return RaycastHit{origin + dir * distance, normal, distance, nearest};
}

std::optional<RaycastHit> PhysicsWorld::raycastSegment(const Vec3& from, const Vec3& to, LayerMask mask,
                                                       QueryTriggers triggers) const {
  const Vec3 along = to - from;
  const float length2 = glm::dot(along, along);
  if (!(length2 > 0.0f) || !std::isfinite(length2) || !bt::finite(from)) return std::nullopt;
  if (length2 > kMaxRayLength * kMaxRayLength) return raycast(from, along, kMaxRayLength, mask, triggers);
  float fraction = 0.0f;
  Vec3 normal(0.0f);
  Collider* nearest = nearestOnSegment(from, to, mask, triggers, fraction, normal);
  if (!nearest) return std::nullopt;
  return RaycastHit{from + along * fraction, normal, fraction * std::sqrt(length2), nearest};
}

Collider* PhysicsWorld::nearestOnSegment(const Vec3& from, const Vec3& to, LayerMask mask, QueryTriggers triggers,
                                         float& fraction, Vec3& normal) const {
  RayQuery query(from, mask, triggers == QueryTriggers::Collide, false);
  world_->rayTest(bt::toBt(from), bt::toBt(to), query);
  if (!query.nearest) return nullptr;
  fraction = query.m_closestHitFraction;
  normal = bt::toVec3(query.nearestNormal.normalized());
  return query.nearest;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 LayerMask mask, QueryTriggers triggers) const {
  std::vector<RaycastHit> hits;
  const float length2 = glm::dot(direction, direction);
  if (!(length2 > 0.0f) || !std::isfinite(length2) || !(maxDistance > 0.0f)) return hits;
  const Vec3 dir = direction / std::sqrt(length2);
  const float length = std::min(maxDistance, kMaxRayLength);
  RayQuery query(origin, mask, triggers == QueryTriggers::Collide, true);
  world_->rayTest(bt::toBt(origin), bt::toBt(origin + dir * length), query);
  std::sort(query.all.begin(), query.all.end(), [](const auto& x, const auto& y) {
    return x.first != y.first ? x.first < y.first : x.second.collider->serial_ < y.second.collider->serial_;
  });
  for (auto& [fraction, hit] : query.all) {
    hit.distance = fraction * length;
    hit.point = origin + dir * hit.distance;
    if (glm::dot(hit.normal, hit.normal) > 0.0f) hit.normal = glm::normalize(hit.normal);
    hits.push_back(hit);
  }
  return hits;
}

}  // namespace fernway
