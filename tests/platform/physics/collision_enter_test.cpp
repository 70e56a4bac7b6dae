// Collision enters against a plain recount of Bullet's contacts after every step: an enter is
// told exactly for each pair of colliders touching now and not after the step before.
#include <algorithm>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "physics_fixture.hpp"

namespace fernway::testing {
namespace {

using ColliderPair = std::pair<const Collider*, const Collider*>;

ColliderPair ordered(const Collider* x, const Collider* y) { return x < y ? ColliderPair{x, y} : ColliderPair{y, x}; }

// Notes every enter its object is told of, with the step.
class EnterLog : public Component {
  FERNWAY_COMPONENT(EnterLog)
 public:
  std::set<std::pair<int, ColliderPair>>* out = nullptr;
  const int* step = nullptr;
  void onCollisionEnter(const Collision& c) override { out->insert({*step, ordered(c.thisCollider, c.collider)}); }
};

// The solid pairs touching now, at least one on a dynamic body, within the layer's contact
// offset (1 cm), straight from Bullet's manifolds.
std::set<ColliderPair> touchingPairs(PhysicsWorld& world) {
  constexpr float kContactOffset = 0.01f;
  const auto dynamic = [](const btCollisionObject* o) {
    return o->getInternalType() == btCollisionObject::CO_RIGID_BODY && !o->isStaticOrKinematicObject();
  };
  std::set<ColliderPair> out;
  btDispatcher& dispatcher = *world.bulletWorld().getDispatcher();
  for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    if (!dynamic(o0) && !dynamic(o1)) continue;
    for (int k = 0; k < manifold->getNumContacts(); ++k) {
      const btManifoldPoint& p = manifold->getContactPoint(k);
      if (p.getDistance() > kContactOffset) continue;
      const Collider* c0 = PhysicsWorld::colliderOf(*o0, o0->getCollisionShape()->isCompound() ? p.m_index0 : -1);
      const Collider* c1 = PhysicsWorld::colliderOf(*o1, o1->getCollisionShape()->isCompound() ? p.m_index1 : -1);
      if (c0 && c1 && c0 != c1) out.insert(ordered(c0, c1));
    }
  }
  return out;
}

class CollisionEnterTest : public PhysicsTest {
 protected:
  void logEnters(SceneObject& o) {
    auto& l = o.addComponent<EnterLog>();
    l.out = &told;
    l.step = &step;
  }
  SceneObject& part(SceneObject& parent, const Vec3& at) {
    SceneObject& p = engine.scene().createObject("Part", &parent.transform());
    p.transform().setLocalPosition(at);
    auto& box = p.addComponent<BoxCollider>();
    box.size = Vec3(0.4f);
    box.refresh();
    logEnters(p);
    return p;
  }
  // A pile of spheres, boxes and two-part compounds dropped onto the ground in a narrow column.
  std::vector<Rigidbody*> dropPile(int count) {
    logEnters(ground().object());
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < count; ++i) {
      const Vec3 at(0.35f * static_cast<float>(i % 3) - 0.35f, 0.6f + 0.55f * static_cast<float>(i),
                    0.3f * static_cast<float>((i / 3) % 2));
      SceneObject& o = object("Body", at);
      switch (i % 3) {
        case 0: {
          auto& s = o.addComponent<SphereCollider>();
          s.radius = 0.25f;
          s.refresh();
          break;
        }
        case 1: {
          auto& b = o.addComponent<BoxCollider>();
          b.size = Vec3(0.45f);
          b.refresh();
          break;
        }
        default: part(o, Vec3(-0.2f, 0.0f, 0.0f)); part(o, Vec3(0.2f, 0.0f, 0.0f));
      }
      logEnters(o);
      bodies.push_back(&o.addComponent<Rigidbody>());
    }
    return bodies;
  }
  // Runs a step, then checks its enters against the recount.
  void stepAndCompare() {
    ++step;
    steps(1);
    const std::set<ColliderPair> now = touchingPairs(world);
    std::set<ColliderPair> began;
    std::set_difference(now.begin(), now.end(), touching.begin(), touching.end(), std::inserter(began, began.end()));
    std::set<ColliderPair> reported;
    for (const auto& [when, pair] : told) {
      if (when == step) reported.insert(pair);
    }
    EXPECT_EQ(reported, began) << "step " << step;
    enters += static_cast<int>(reported.size());
    touching = now;
  }

  std::set<std::pair<int, ColliderPair>> told;
  std::set<ColliderPair> touching;
  int step = 0;
  int enters = 0;
};

TEST_F(CollisionEnterTest, APileTellsEachPairThatBeginsToTouchOnceAtThatStep) {
  dropPile(24);
  for (int i = 0; i < 250; ++i) stepAndCompare();
  EXPECT_GT(enters, 30) << "the pile meets the ground and itself";
  EXPECT_FALSE(touching.empty());
}

TEST_F(CollisionEnterTest, ChangesToBodiesAtRestTellOnlyWhatNewlyTouches) {
  std::vector<Rigidbody*> bodies = dropPile(12);
  for (int i = 0; i < 150; ++i) stepAndCompare();  // settled
  // A body made kinematic and dynamic again is taken out of Bullet's world and put back, with new
  // manifolds for the pairs it keeps touching.
  bodies[0]->isKinematic = true;
  stepAndCompare();
  bodies[0]->isKinematic = false;
  stepAndCompare();
  // A body that gains a part is rebuilt as a compound.
  part(bodies[1]->object(), Vec3(0.0f, 0.3f, 0.0f));
  stepAndCompare();
  // A collider switched off and on again begins anew.
  bodies[3]->getComponent<SphereCollider>()->setEnabled(false);
  stepAndCompare();
  stepAndCompare();
  bodies[3]->getComponent<SphereCollider>()->setEnabled(true);
  stepAndCompare();
  // A body lifted away and dropped meets the pile again.
  bodies[4]->transform().setPosition(Vec3(0.0f, 8.0f, 0.0f));
  for (int i = 0; i < 150; ++i) stepAndCompare();
}

}  // namespace
}  // namespace fernway::testing
