/*
 * Turns each trigger and collision hook into a line of text in one shared log, then compares that
 * log, filtered by prefix and with repeats collapsed, with the expected sequence of events. Only
 * objects given a recorder write lines, so each test chooses whose view of a contact it checks. A
 * recorder holds a pointer to the fixture's log, which must be set before the first step. The last
 * test uses a component that deactivates the objects it is told about while contacts are still
 * being delivered.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics_fixture.hpp"

namespace fernway::testing {
namespace {

// Writes "<own object> <event> <other object> @<step>" for every contact hook.
class ContactRecorder : public Component {
  FERNWAY_COMPONENT(ContactRecorder)
 public:
  // Must be set before any hook runs, as note() dereferences it unchecked.
  std::vector<std::string>* out = nullptr;
  // Copies kept beside the text lines, for tests that look at normals, points and velocities.
  std::vector<Collision> collisions;

  void onTriggerEnter(Collider& other) override { note("enter", other); }
  void onTriggerStay(Collider& other) override { note("stay", other); }
  void onTriggerExit(Collider& other) override { note("exit", other); }
  void onCollisionEnter(const Collision& c) override {
    collisions.push_back(c);
    note("collide", *c.collider);
  }

 private:
  // The receiver's name comes first, as in "Ball enter Zone", so that a prefix picks out one side
  // of a contact.
  void note(const char* what, Collider& other) {
    out->push_back(object().name() + " " + what + " " + other.object().name());
  }
};

class ContactTest : public PhysicsTest {
 protected:
  // Points the recorder at the fixture's log; callers keep the reference when they need its stored
  // collisions.
  ContactRecorder& record(SceneObject& o) {
    auto& r = o.addComponent<ContactRecorder>();
    r.out = &log;
    return r;
  }
  BoxCollider& triggerBox(std::string name, const Vec3& position, const Vec3& size) {
    BoxCollider& box = staticBox(std::move(name), position, size);
    // staticBox() has already refreshed the box as a solid one, hence the second refresh after the
    // flag changes.
    box.isTrigger = true;
    box.refresh();
    return box;
  }
  // The events of one kind between two named objects, in the order they came.
  std::vector<std::string> only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : log) {
      // With position 0, rfind can match only at the start: "Ball" keeps "Ball enter Zone" and
      // drops "Zone enter Ball".
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  // Collapses runs of equal lines into "line xN".
  static std::vector<std::string> runs(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::string last;
    int count = 0;
    const auto flush = [&] {
      // The count is 0 only before the first line, so the first flush adds nothing and an empty
      // input gives an empty result.
      if (count > 0) out.push_back(count == 1 ? last : last + " x" + std::to_string(count));
    };
    for (const auto& line : lines) {
      if (line == last) {
        ++count;
        continue;
      }
      flush();
      last = line;
      count = 1;
    }
    // No later line ends the last run, so it is written here. One enter, three equal stays and one
    // exit come out as three entries, the middle one ending in " x3".
    flush();
    return out;
  }

  std::vector<std::string> log;
};

TEST_F(ContactTest, FallingBodyEntersStaysInAndLeavesATriggerAndBothSidesAreTold) {
  BoxCollider& zone = triggerBox("Zone", Vec3(0.0f), Vec3(2.0f));
  record(zone.object());
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f, 2.0f, 0.0f), 0.25f);
  record(ball.object());
  steps(100);  // falls through the 2 m zone and well beyond

  const auto zoneSide = runs(only("Zone"));
  // Three runs mean one enter, one block of stays and one exit; a second enter would add a run. It
  // is an ASSERT because the indexing below needs all three entries.
  ASSERT_EQ(zoneSide.size(), 3u) << ::testing::PrintToString(log);
  EXPECT_EQ(zoneSide[0], "Zone enter Ball");
  // The " x" suffix is written only for two or more stays, and the find(" x") calls below rely on
  // it being there.
  EXPECT_EQ(zoneSide[1].rfind("Zone stay Ball x", 0), 0u) << zoneSide[1];
  EXPECT_EQ(zoneSide[2], "Zone exit Ball");
  const auto ballSide = runs(only("Ball"));
  ASSERT_EQ(ballSide.size(), 3u);
  EXPECT_EQ(ballSide[0], "Ball enter Zone");
  // Compares just the " xN" tails: both sides must have been told the same number of stays,
  // whatever that number is.
  EXPECT_EQ(ballSide[1].substr(ballSide[1].find(" x")), zoneSide[1].substr(zoneSide[1].find(" x")));
  EXPECT_EQ(ballSide[2], "Ball exit Zone");
}

TEST_F(ContactTest, StayIsReportedEveryStepWhileInside) {
  BoxCollider& zone = triggerBox("Zone", Vec3(0.0f), Vec3(4.0f));
  record(zone.object());
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f), 0.25f);
  ball.useGravity = false;
  steps(1);
  EXPECT_EQ(only("Zone"), std::vector<std::string>{"Zone enter Ball"});
  // The first step gives the enter without a stay. With that line cleared, ten more steps must
  // give exactly ten stays.
  log.clear();
  steps(10);
  EXPECT_EQ(runs(only("Zone")), std::vector<std::string>{"Zone stay Ball x10"});
}

TEST_F(ContactTest, CharacterControllerWalkingThroughATriggerIsReported) {
  ground();
  BoxCollider& zone = triggerBox("Zone", Vec3(3.0f, 1.0f, 0.0f), Vec3(1.0f, 2.0f, 4.0f));
  record(zone.object());
  CharacterController& cc = controller(Vec3(0.0f, 1.05f, 0.0f));
  record(cc.object());
  // Sixty moves of 0.1 m take the player from x = 0 to about 6, right through the zone, which
  // spans 2.5 to 3.5.
  for (int i = 0; i < 60; ++i) {
    cc.move(Vec3(0.1f, -0.05f, 0.0f));
    steps(1);
  }
  const auto zoneSide = runs(only("Zone"));
  ASSERT_EQ(zoneSide.size(), 3u) << ::testing::PrintToString(log);
  EXPECT_EQ(zoneSide[0], "Zone enter Player");
  EXPECT_EQ(zoneSide[2], "Zone exit Player");
  const auto playerSide = runs(only("Player"));
  ASSERT_EQ(playerSide.size(), 3u);
  EXPECT_EQ(playerSide[0], "Player enter Zone");
  EXPECT_EQ(playerSide[2], "Player exit Zone");
}

TEST_F(ContactTest, StaticCollidersInATriggerAreNotContacts) {
  BoxCollider& zone = triggerBox("Zone", Vec3(0.0f), Vec3(2.0f));
  record(zone.object());
  // Both a solid and a trigger overlap the zone here, and none of the three objects has a
  // Rigidbody.
  staticBox("Rock", Vec3(0.0f), Vec3(1.0f));
  triggerBox("OtherZone", Vec3(0.5f, 0.0f, 0.0f), Vec3(2.0f));
  steps(5);
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

TEST_F(ContactTest, TriggerOnAKinematicBodyTouchesStaticColliders) {
  SceneObject& hand = object("Hand", Vec3(0.0f, 0.0f, -5.0f));
  auto& palm = hand.addComponent<SphereCollider>();
  palm.isTrigger = true;
  palm.refresh();
  hand.addComponent<Rigidbody>().isKinematic = true;
  record(hand);
  staticBox("Rock", Vec3(0.0f), Vec3(1.0f));
  steps(1);
  EXPECT_TRUE(log.empty());
  // Rock's face is at z = 0.5, so the hand's centre now lies on it and the two overlap whatever
  // the sphere's radius.
  hand.transform().setPosition(Vec3(0.0f, 0.0f, 0.5f));
  steps(1);
  EXPECT_EQ(log, std::vector<std::string>{"Hand enter Rock"});
}

TEST_F(ContactTest, TriggerOnAChildOfAFallingBodyMovesWithIt) {
  Rigidbody& body = sphereBody("Body", Vec3(0.0f, 6.0f, 0.0f), 0.25f);
  SceneObject& sensor = engine.scene().createObject("Sensor", &body.transform());
  sensor.transform().setLocalPosition(Vec3(3.0f, 0.0f, 0.0f));
  auto& sphere = sensor.addComponent<SphereCollider>();
  sphere.isTrigger = true;
  sphere.radius = 0.25f;
  sphere.refresh();
  // The sensor has no Rigidbody of its own, so its collider belongs to the one on its parent.
  EXPECT_EQ(sphere.attachedRigidbody(), &body);
  record(sensor);
  staticBox("Rock", Vec3(3.0f, 2.0f, 0.0f), Vec3(1.0f));  // in the sensor's path, not the body's
  // The exit can come only if the trigger sinks through Rock without holding the body up.
  steps(80);
  const auto sensorSide = runs(only("Sensor"));
  ASSERT_EQ(sensorSide.size(), 3u) << ::testing::PrintToString(log);
  EXPECT_EQ(sensorSide[0], "Sensor enter Rock");
  EXPECT_EQ(sensorSide[2], "Sensor exit Rock");
}

TEST_F(ContactTest, CollisionEnterTellsBothOnceWithNormalsFacingEachReceiver) {
  BoxCollider& floor = ground();
  ContactRecorder& floorRecorder = record(floor.object());
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f, 1.0f, 0.0f));
  ContactRecorder& ballRecorder = record(ball.object());
  steps(150);
  EXPECT_EQ(only("Ball"), std::vector<std::string>{"Ball collide Ground"});
  EXPECT_EQ(only("Ground"), std::vector<std::string>{"Ground collide Ball"});
  ASSERT_EQ(ballRecorder.collisions.size(), 1u);
  const Collision& hit = ballRecorder.collisions[0];
  EXPECT_EQ(hit.thisCollider, ball.getComponent<SphereCollider>());
  EXPECT_EQ(hit.collider, &floor);
  // The ground has no Rigidbody, so the ball is told of none; the ground's own record below names
  // the ball's body.
  EXPECT_EQ(hit.rigidbody, nullptr);
  ASSERT_GE(hit.contactCount, 1);
  EXPECT_NEAR(hit.contacts[0].normal.y, 1.0f, 1e-3f) << "pushes the ball up";
  EXPECT_NEAR(hit.contacts[0].point.y, 0.0f, 0.1f);
  // The ball has radius 0.5 and its centre starts at 1, so it falls 0.5 m. Under 9.81 m/s² it
  // would land at about 3.1 m/s, well clear of the bound of 2.
  EXPECT_GT(hit.relativeVelocity.y, 2.0f) << "seen from the falling ball the ground comes up at it";
  ASSERT_EQ(floorRecorder.collisions.size(), 1u);
  EXPECT_EQ(floorRecorder.collisions[0].rigidbody, &ball);
  // The same contact from the other side: normal and relative velocity both change sign.
  EXPECT_NEAR(floorRecorder.collisions[0].contacts[0].normal.y, -1.0f, 1e-3f);
  EXPECT_LT(floorRecorder.collisions[0].relativeVelocity.y, -2.0f);
}

// Deactivates whatever enters its trigger.
class Disabler : public Component {
  FERNWAY_COMPONENT(Disabler)
 public:
  std::vector<std::string> seen;
  void onTriggerEnter(Collider& other) override {
    seen.push_back(other.object().name());
    other.object().setActive(false);
  }
};

TEST_F(ContactTest, AHandlerMayDisableWhatItIsToldAbout) {
  // Two bodies enter one zone in the same step; the zone's handler disables the first body's
  // object. The second contact is still delivered; nothing is told about the disabled one.
  BoxCollider& zone = triggerBox("Zone", Vec3(0.0f), Vec3(4.0f));
  Disabler& disabler = zone.object().addComponent<Disabler>();
  for (const char* name : {"A", "B"}) {
    Rigidbody& body = sphereBody(name, Vec3(0.0f), 0.25f);
    body.useGravity = false;
    record(body.object());
  }
  steps(3);
  EXPECT_EQ(disabler.seen, (std::vector<std::string>{"A", "B"}));
  // A and B carry recorders and share one position, so the empty log covers their own trigger
  // hooks as well as a collision between the two.
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

}  // namespace
}  // namespace fernway::testing
