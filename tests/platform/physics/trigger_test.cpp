// Trigger reports at the exact step, for every kind of trigger and of what meets it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics_fixture.hpp"

namespace fernway::testing {
namespace {

// Notes "<event> <other object> @<step>" for each trigger hook of its object.
class TriggerLog : public Component {
  FERNWAY_COMPONENT(TriggerLog)
 public:
  // The fixture's step counter, set by TriggerTest::log(). note() reads through it unchecked, so a
  // log has to be made there before a step can call its hooks.
  const int* step = nullptr;
  std::vector<std::string> events;

  void onTriggerEnter(Collider& other) override { note("enter", other); }
  void onTriggerStay(Collider& other) override { note("stay", other); }
  void onTriggerExit(Collider& other) override { note("exit", other); }

  // The events without the stays, which `staysBetween` checks.
  std::vector<std::string> changes() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      // rfind() from position 0 can match only at the start, so this is a prefix test: "stay Ball
      // @2" is left out, while an "enter" of an object with "stay" in its name is kept.
      if (e.rfind("stay", 0) != 0) out.push_back(e);
    }
    return out;
  }
  int stays() const {
    int n = 0;
    for (const auto& e : events) n += e.rfind("stay", 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  void note(const char* what, Collider& other) {
    events.push_back(std::string(what) + " " + other.object().name() + " @" + std::to_string(*step));
  }
};

// One step counter serves the logs of both sides of a contact, so their notes can be compared step
// for step.
class TriggerTest : public PhysicsTest {
 protected:
  TriggerLog& log(SceneObject& o) {
    auto& l = o.addComponent<TriggerLog>();
    l.step = &step;
    return l;
  }
  void stepOnce() {
    // Counted before the physics runs, so events of the first step read "@1" and not "@0".
    ++step;
    steps(1);
  }
  static std::string at(const char* what, const char* name, int when) {
    return std::string(what) + " " + name + " @" + std::to_string(when);
  }

  int step = 0;
};

// ---- Crossings: a mover slides along x through a zone, one teleport per step ----

enum class Zone { TriggerBox, TriggerMesh, SolidBox, SolidMesh };
// All three movers are kinematic bodies and differ in their colliders: one solid sphere, two solid
// boxes on child objects, or one trigger sphere.
enum class Mover { SphereBody, CompoundBody, TriggerOnKinematicBody };

struct Crossing {
  const char* name;
  Zone zone;
  Mover mover;
  int enter;  // the step of the enter, the first step both touch
  int exit;   // the first step they no longer touch
};

// The mover's centre at step k is 3.05 - 0.1 k and it reaches 0.2 either side of it. The zone is
// a 2 m box at the origin (touching while |x| <= 1.2: steps 19 to 42) or a mesh wall in the plane
// x = 0 (touching while |x| <= 0.2, plus the mesh's 0.04 margin: steps 29 to 32).
const Crossing kCrossings[] = {
    {"SphereIntoTriggerBox", Zone::TriggerBox, Mover::SphereBody, 19, 43},
    {"CompoundIntoTriggerBox", Zone::TriggerBox, Mover::CompoundBody, 19, 43},
    {"TriggerIntoTriggerBox", Zone::TriggerBox, Mover::TriggerOnKinematicBody, 19, 43},
    {"SphereThroughTriggerMesh", Zone::TriggerMesh, Mover::SphereBody, 29, 33},
    {"CompoundThroughTriggerMesh", Zone::TriggerMesh, Mover::CompoundBody, 29, 33},
    {"TriggerThroughTriggerMesh", Zone::TriggerMesh, Mover::TriggerOnKinematicBody, 29, 33},
    {"TriggerIntoSolidBox", Zone::SolidBox, Mover::TriggerOnKinematicBody, 19, 43},
    {"TriggerThroughSolidMesh", Zone::SolidMesh, Mover::TriggerOnKinematicBody, 29, 33},
};

class TriggerCrossingTest : public TriggerTest, public ::testing::WithParamInterface<Crossing> {
 protected:
  // Trigger and solid zones share their geometry here, so rows that differ only in that flag
  // expect the same steps. The zone gets no Rigidbody: the mover brings the body.
  SceneObject& makeZone(Zone kind) {
    SceneObject& o = object("Zone");
    if (kind == Zone::TriggerBox || kind == Zone::SolidBox) {
      auto& box = o.addComponent<BoxCollider>();
      box.size = Vec3(2.0f);
      box.isTrigger = kind == Zone::TriggerBox;
      box.refresh();
    } else {
      auto& wall = o.addComponent<MeshCollider>();
      // A 4 m square in the plane x = 0, cut into two triangles along the diagonal from corner 0
      // to corner 2. It has no thickness, so the two touch for only 4 steps.
      wall.vertices = {{0, -2, -2}, {0, 2, -2}, {0, 2, 2}, {0, -2, 2}};
      wall.triangles = {0, 1, 2, 0, 2, 3};
      wall.isTrigger = kind == Zone::TriggerMesh;
      wall.refresh();
    }
    return o;
  }

  SceneObject& makeMover(Mover kind) {
    SceneObject& o = object("Mover", Vec3(3.05f, 0.0f, 0.0f));
    if (kind == Mover::CompoundBody) {
      // The boxes span 0.1 to 0.5 above and below the centre and reach 0.2 along x, as the sphere
      // does, so the compound rows share the sphere's steps.
      for (float y : {-0.3f, 0.3f}) {
        SceneObject& part = engine.scene().createObject("Part", &o.transform());
        part.transform().setLocalPosition(Vec3(0.0f, y, 0.0f));
        auto& box = part.addComponent<BoxCollider>();
        box.size = Vec3(0.4f);
        box.refresh();
      }
    } else {
      auto& sphere = o.addComponent<SphereCollider>();
      sphere.radius = 0.2f;
      sphere.isTrigger = kind == Mover::TriggerOnKinematicBody;
      sphere.refresh();
    }
    // Kinematic, so neither gravity nor contact moves it and its place at each step is the one the
    // test sets.
    o.addComponent<Rigidbody>().isKinematic = true;
    return o;
  }
};

TEST_P(TriggerCrossingTest, EntersAndLeavesAtTheStepsTheyMeetAndPart) {
  const Crossing& c = GetParam();
  TriggerLog& zone = log(makeZone(c.zone));
  SceneObject& mover = makeMover(c.mover);
  TriggerLog& moverLog = log(mover);
  for (int k = 1; k <= 61; ++k) {
    // The extra 0.05 keeps the steps off the zone's edge: the centre is at 1.25 at step 18 and at
    // 1.15 at step 19, either side of the 1.2 where touching begins.
    mover.transform().setPosition(Vec3(3.05f - 0.1f * static_cast<float>(k), 0.0f, 0.0f));
    stepOnce();
  }
  // A compound body's parts are the colliders: each is reported, and told on its own object.
  const bool compound = c.mover == Mover::CompoundBody;
  const char* other = compound ? "Part" : "Mover";
  const int colliders = compound ? 2 : 1;
  // Both parts reach the zone in the same step and have the same name, so the same text is
  // expected twice and the order between the parts does not matter.
  std::vector<std::string> expected(colliders, at("enter", other, c.enter));
  expected.insert(expected.end(), colliders, at("exit", other, c.exit));
  EXPECT_EQ(zone.changes(), expected) << ::testing::PrintToString(zone.events);
  // Neither the enter's step nor the exit's counts as a stay: a box gives 43 - 19 - 1 = 23 for one
  // collider and 46 for two parts, a mesh 33 - 29 - 1 = 3 and 6.
  EXPECT_EQ(zone.stays(), colliders * (c.exit - c.enter - 1));
  if (compound) {
    // This log sits on the parent object, which holds the body but no collider, so nothing is told
    // there.
    EXPECT_TRUE(moverLog.events.empty()) << ::testing::PrintToString(moverLog.events);
    return;
  }
  EXPECT_EQ(moverLog.changes(), (std::vector<std::string>{at("enter", "Zone", c.enter), at("exit", "Zone", c.exit)}));
  EXPECT_EQ(moverLog.stays(), c.exit - c.enter - 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TriggerCrossingTest, ::testing::ValuesIn(kCrossings),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Who a trigger of no body meets: one side needs a body or a character controller ----

enum class Visitor { StaticBox, TriggerBox, TriggerMesh, TriggerOnBody, SphereBody, Controller };

struct Meeting {
  const char* name;
  Visitor visitor;
  bool reported;
};

const Meeting kMeetings[] = {
    {"StaticBoxIsNotReported", Visitor::StaticBox, false},
    {"TriggerBoxIsNotReported", Visitor::TriggerBox, false},
    {"TriggerMeshIsNotReported", Visitor::TriggerMesh, false},
    {"TriggerOnABodyIsReported", Visitor::TriggerOnBody, true},
    {"BodyIsReported", Visitor::SphereBody, true},
    {"CharacterControllerIsReported", Visitor::Controller, true},
};

class TriggerMeetingTest : public TriggerTest, public ::testing::WithParamInterface<Meeting> {
 protected:
  // Each kind is placed to overlap the 2 m zone, so a silent case comes from the rule on bodies
  // and not from distance.
  SceneObject& makeVisitor(Visitor kind) {
    if (kind == Visitor::Controller) return controller(Vec3(0.0f)).object();
    SceneObject& o = object("Visitor", Vec3(0.3f, 0.0f, 0.0f));
    if (kind == Visitor::TriggerMesh) {
      // The ground of a world that only the teleport arc lands on, through the zone.
      auto& relief = o.addComponent<MeshCollider>();
      relief.vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
      relief.triangles = {0, 1, 2, 0, 2, 3};
      relief.isTrigger = true;
      relief.refresh();
      return o;
    }
    if (kind == Visitor::SphereBody || kind == Visitor::TriggerOnBody) {
      auto& sphere = o.addComponent<SphereCollider>();
      sphere.radius = 0.3f;
      sphere.isTrigger = kind == Visitor::TriggerOnBody;
      sphere.refresh();
      auto& body = o.addComponent<Rigidbody>();
      body.isKinematic = true;
      return o;
    }
    auto& box = o.addComponent<BoxCollider>();
    box.size = Vec3(0.5f);
    box.isTrigger = kind == Visitor::TriggerBox;
    box.refresh();
    return o;
  }
};

TEST_P(TriggerMeetingTest, BothSidesAreToldOnlyWhenOneCanMove) {
  const Meeting& m = GetParam();
  BoxCollider& zone = staticBox("Zone", Vec3(0.0f), Vec3(2.0f));
  zone.isTrigger = true;
  zone.refresh();
  TriggerLog& zoneLog = log(zone.object());
  SceneObject& visitor = makeVisitor(m.visitor);
  TriggerLog& visitorLog = log(visitor);
  stepOnce();
  stepOnce();
  const std::string name = visitor.name();
  // Both sides expect the same two events with the names swapped. The whole log is compared, so a
  // stray event fails too, and a case that is not reported must leave both logs empty.
  const auto met = [&](const char* other) {
    return m.reported ? std::vector<std::string>{at("enter", other, 1), at("stay", other, 2)}
                      : std::vector<std::string>{};
  };
  EXPECT_EQ(zoneLog.events, met(name.c_str()));
  EXPECT_EQ(visitorLog.events, met("Zone"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TriggerMeetingTest, ::testing::ValuesIn(kMeetings),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- What happens to the colliders while they touch ----

TEST_F(TriggerTest, ADestroyedBodyLeavesWithoutAnExitAndItsSuccessorEnters) {
  BoxCollider& zone = staticBox("Zone", Vec3(0.0f), Vec3(2.0f));
  zone.isTrigger = true;
  zone.refresh();
  TriggerLog& zoneLog = log(zone.object());
  // First is there for steps 1 to 3 and Second for steps 4 to 6. destroy() takes effect at the end
  // of the frame, so the third step of each still reports a stay; the four stays fall on steps 2,
  // 3, 5 and 6.
  for (const char* name : {"First", "Second"}) {
    Rigidbody& ball = sphereBody(name, Vec3(0.0f), 0.25f);
    ball.useGravity = false;
    stepOnce();
    stepOnce();
    engine.destroy(ball.object());
    stepOnce();  // destroyed at the end of this frame
  }
  // Step 7 runs with no ball left, where a late exit or stay of Second would show up.
  stepOnce();
  EXPECT_EQ(zoneLog.changes(), (std::vector<std::string>{at("enter", "First", 1), at("enter", "Second", 4)}));
  EXPECT_EQ(zoneLog.stays(), 4);
}

TEST_F(TriggerTest, ADisabledColliderLeavesQuietlyAndEntersAgainWhenEnabled) {
  BoxCollider& zone = staticBox("Zone", Vec3(0.0f), Vec3(2.0f));
  zone.isTrigger = true;
  zone.refresh();
  TriggerLog& zoneLog = log(zone.object());
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f), 0.25f);
  ball.useGravity = false;
  SphereCollider& sphere = *ball.getComponent<SphereCollider>();
  stepOnce();
  // Steps 2 and 3 pass with the collider off and must note nothing, not even an exit. Once it is
  // on again, step 4 brings a new enter, not a stay.
  sphere.setEnabled(false);
  stepOnce();
  stepOnce();
  sphere.setEnabled(true);
  stepOnce();
  EXPECT_EQ(zoneLog.events, (std::vector<std::string>{at("enter", "Ball", 1), at("enter", "Ball", 4)}));
}

TEST_F(TriggerTest, AZoneThatGrowsKeepsWhatItHeldAndOneThatShrinksLetsItGo) {
  BoxCollider& zone = staticBox("Zone", Vec3(0.0f), Vec3(2.0f));
  zone.isTrigger = true;
  zone.refresh();
  TriggerLog& zoneLog = log(zone.object());
  // The ball spans z from 0.7 to 0.9: inside the zone's first half-size of 1, outside the last one
  // of 0.5.
  Rigidbody& ball = sphereBody("Ball", Vec3(0.0f, 0.0f, 0.8f), 0.1f);
  ball.useGravity = false;
  stepOnce();
  // Only the transform changes and refresh() is not called, so the step itself has to pick up the
  // new size. The ball is inside before and after, so a stay is due, not an exit and a new enter.
  zone.transform().setLocalScale(Vec3(2.0f));
  stepOnce();
  zone.transform().setLocalScale(Vec3(0.5f));  // half-size 0.5: the ball at 0.8 is outside
  stepOnce();
  EXPECT_EQ(zoneLog.events,
            (std::vector<std::string>{at("enter", "Ball", 1), at("stay", "Ball", 2), at("exit", "Ball", 3)}));
}

TEST_F(TriggerTest, AKinematicTriggerKeepsFindingABodyThatRebuildsItsShape) {
  SceneObject& hand = object("Hand");
  auto& palm = hand.addComponent<SphereCollider>();
  palm.isTrigger = true;
  palm.radius = 0.5f;
  palm.refresh();
  hand.addComponent<Rigidbody>().isKinematic = true;
  TriggerLog& handLog = log(hand);
  // A body of one part, then of two: its Bullet shape is replaced under the kept pair.
  SceneObject& crate = object("Crate", Vec3(0.6f, 0.0f, 0.0f));
  // The crate's near face is at x = 0.4, so it reaches 0.1 into the palm's radius of 0.5.
  auto& box = crate.addComponent<BoxCollider>();
  box.size = Vec3(0.4f);
  box.refresh();
  crate.addComponent<Rigidbody>().useGravity = false;
  stepOnce();
  SceneObject& lid = engine.scene().createObject("Lid", &crate.transform());
  // The lid's nearest point to the palm's centre is (0.4, 0.2, 0), about 0.45 away and within the
  // radius of 0.5, so it enters in the step after it is added.
  lid.transform().setLocalPosition(Vec3(0.0f, 0.4f, 0.0f));
  auto& lidBox = lid.addComponent<BoxCollider>();
  lidBox.size = Vec3(0.4f);
  lidBox.refresh();
  stepOnce();
  crate.transform().setPosition(Vec3(5.0f, 0.0f, 0.0f));
  stepOnce();
  // Reports go by collider, not by body: at step 2 the crate's own box stays although the body's
  // shape was rebuilt, while the lid enters. A pair lost in the rebuild would show as a missing
  // stay or a second enter of the crate.
  EXPECT_EQ(handLog.events,
            (std::vector<std::string>{at("enter", "Crate", 1), at("stay", "Crate", 2), at("enter", "Lid", 2),
                                      at("exit", "Crate", 3), at("exit", "Lid", 3)}));
}

}  // namespace
}  // namespace fernway::testing
