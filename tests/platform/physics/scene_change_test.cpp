// A whole scene's physics goes at once when the next scene loads: nothing of its pairs, bodies
// or lists is left behind, and the next scene's contacts begin afresh.
#include <algorithm>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "physics_fixture.hpp"

namespace fernway::testing {
namespace {

// Notes "<event> <other object>" for each contact hook of its object.
class ContactNotes : public Component {
  FERNWAY_COMPONENT(ContactNotes)
 public:
  std::vector<std::string> notes;
  void onTriggerEnter(Collider& other) override { notes.push_back("enter " + other.object().name()); }
  void onTriggerStay(Collider& other) override { notes.push_back("stay " + other.object().name()); }
  void onTriggerExit(Collider& other) override { notes.push_back("exit " + other.object().name()); }
  void onCollisionEnter(const Collision& c) override { notes.push_back("hit " + c.object().name()); }
};

class SceneChangeTest : public PhysicsTest {
 protected:
  struct World {
    ContactNotes* ground = nullptr;
    ContactNotes* zone = nullptr;
    Rigidbody* faller = nullptr;
  };

  // A ground with a ball resting on it, another whose body comes before its collider, a zone
  // holding a kinematic ball, a pair told to ignore each other and a ball that falls.
  World build() {
    World w;
    BoxCollider& ground = this->ground();
    w.ground = &ground.object().addComponent<ContactNotes>();
    sphereBody("Resting", Vec3(0.0f, 0.5f, 0.0f));
    SceneObject& reversed = object("Reversed", Vec3(2.0f, 0.5f, 0.0f));
    reversed.addComponent<Rigidbody>();
    reversed.addComponent<SphereCollider>();
    BoxCollider& zone = staticBox("Zone", Vec3(5.0f, 1.0f, 0.0f), Vec3(2.0f));
    zone.isTrigger = true;
    zone.refresh();
    w.zone = &zone.object().addComponent<ContactNotes>();
    sphereBody("Held", Vec3(5.0f, 1.0f, 0.0f), 0.25f).isKinematic = true;
    Rigidbody& a = sphereBody("IgnoredA", Vec3(-3.0f, 0.5f, 0.0f));
    Rigidbody& b = sphereBody("IgnoredB", Vec3(-3.0f, 1.2f, 0.0f));
    world.ignoreCollision(*a.getComponent<SphereCollider>(), *b.getComponent<SphereCollider>());
    w.faller = &sphereBody("Faller", Vec3(8.0f, 5.0f, 0.0f));
    return w;
  }

  int bulletPairs() { return world.bulletWorld().getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs(); }
};

TEST_F(SceneChangeTest, AnEmptySceneLeavesBulletEmpty) {
  build();
  steps(5);
  ASSERT_GT(bulletPairs(), 0);
  engine.resetScene("Empty");
  EXPECT_EQ(world.bulletWorld().getNumCollisionObjects(), 0);
  EXPECT_EQ(world.bulletWorld().getNonStaticRigidBodies().size(), 0);
  EXPECT_EQ(bulletPairs(), 0);
  EXPECT_EQ(world.bulletWorld().getDispatcher()->getNumManifolds(), 0);
  steps(2);  // nothing of the old scene is stepped
}

TEST_F(SceneChangeTest, TheNextSceneBeginsItsContactsAfresh) {
  build();
  steps(5);
  engine.resetScene("Next");
  const World next = build();
  steps(2);
  EXPECT_EQ(next.zone->notes, (std::vector<std::string>{"enter Held", "stay Held"}));
  const auto& hits = next.ground->notes;
  for (const char* ball : {"Resting", "Reversed", "IgnoredA"}) {
    EXPECT_EQ(std::count(hits.begin(), hits.end(), std::string("hit ") + ball), 1) << ball;
  }
  EXPECT_LT(next.faller->transform().position().y, 5.0f) << "the next scene's bodies move";
  const float before = next.faller->transform().position().y;
  steps(5);
  EXPECT_LT(next.faller->transform().position().y, before);
  // Each body of the scene is stepped once: none is left over in Bullet's list of moving bodies.
  EXPECT_EQ(world.bulletWorld().getNonStaticRigidBodies().size(), 6);
  EXPECT_EQ(world.bulletWorld().getNumCollisionObjects(), 8);
}

}  // namespace
}  // namespace fernway::testing
