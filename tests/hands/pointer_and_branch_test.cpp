/*
 * Drives three hand-operated features through simulated frames and checks their effects: a
 * pointing ray that uses a panel, a menu that stands before a hand, and a branch that calls birds
 * when picked up. A fixture for each builds the scene objects; a test then sets device state or
 * moves a hand and steps frames so the components can react. The pointer tests share the `seen`
 * list, to which the event, click and message handlers append, so the order of its strings is the
 * order of the effects.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hands_fixture.hpp"
#include "platform/services/analytics.hpp"
#include "platform/ui/world_button.hpp"
#include "platform/xr/camera_rig.hpp"

namespace fernway::testing {
namespace {

using ::testing::ElementsAre;

// Writes down what a use of a control did.
struct Uses : public Component {
  FERNWAY_COMPONENT(Uses)
 public:
  // Must point at a list before the message arrives, since Pressed dereferences it directly. The
  // list stays owned by the test.
  std::vector<std::string>* seen = nullptr;
  // Ties the string a test puts in `input.message` to the member function, so the method can be
  // found by name.
  static void describe(Describer<Uses>& d) { d.method("Pressed", &Uses::Pressed); }
  void Pressed() { seen->push_back("message"); }
};

// Members initialise in declaration order, so the panel exists before its input component is
// added. The ray object is a child of the right hand, so moving or turning that hand aims the ray.
class PointerTest : public HandsFixture {
 protected:
  SceneObject& panel = scene().createObject("Panel");
  VRInputComponent& input = panel.addComponent<VRInputComponent>();
  SceneObject& marker = scene().createObject("Marker");
  SceneObject& rayObject = scene().createObject("Ray", &right.transform());
  VRInputRay& ray = rayObject.addComponent<VRInputRay>();
  std::vector<std::string> seen;

  PointerTest() {
    engine.registry().add<Uses>();
    // Two metres along +z, well within the 5 m ray. The box is 0.1 deep, so its near face lies 2 -
    // 0.05 = 1.95 m from the hand, which is the line length expected below.
    panel.transform().setPosition(right.transform().position() + Vec3(0.0f, 0.0f, 2.0f));
    auto& box = panel.addComponent<BoxCollider>();
    box.size = Vec3(1.0f, 1.0f, 0.1f);
    box.refresh();
    input.useEvent.addListener([this] { seen.push_back("event"); });
    ray.button = Button::PrimaryIndexTrigger;
    ray.controller = Controller::RightTouch;
    ray.rayDistance = 5.0f;
    ray.pointer = marker;
    rayObject.addComponent<LineRenderer>();
  }
};

TEST_F(PointerTest, TheMarkerSitsOnAControlTheRayMeetsAndHidesOtherwise) {
  runFrames(1);
  EXPECT_TRUE(marker.activeSelf());
  EXPECT_NEAR(marker.transform().position().z, panel.transform().position().z - 0.05f, 1e-3f);
  // The marker faces out of the surface, back at the hand.
  EXPECT_NEAR(glm::dot(marker.transform().forward(), Vec3(0.0f, 0.0f, -1.0f)), 1.0f, 1e-3f);
  const LineRenderer& line = *rayObject.getComponent<LineRenderer>();
  ASSERT_EQ(line.positionCount(), 2);
  EXPECT_NEAR(glm::distance(line.positions[0], line.positions[1]), 1.95f, 1e-3f);
  right.transform().setRotation(fromEuler(Vec3(0.0f, 90.0f, 0.0f)));  // away from the panel
  runFrames(1);
  EXPECT_FALSE(marker.activeSelf());
  // The hand is turned back to the panel next, so it is canDoInput, not a missed ray, that keeps
  // the marker hidden.
  ray.canDoInput = false;
  right.transform().setRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
  runFrames(1);
  EXPECT_FALSE(marker.activeSelf());
}

// Holding the button for three frames must add one "event", not three. The second half releases
// and presses again with canDoInput off, and the list must not grow.
TEST_F(PointerTest, TheButtonUsesTheControlItPointsAtOnItsPressOnly) {
  runFrames(1);
  device.setButton(Controller::RightTouch, Button::PrimaryIndexTrigger, true);
  runFrames(3);
  EXPECT_THAT(seen, ElementsAre("event"));
  ray.canDoInput = false;
  device.setButton(Controller::RightTouch, Button::PrimaryIndexTrigger, false);
  runFrames(1);
  device.setButton(Controller::RightTouch, Button::PrimaryIndexTrigger, true);
  runFrames(1);
  EXPECT_THAT(seen, ElementsAre("event"));
}

// The three uses add, in turn: "click" and "event"; "click" and "message", the event now being
// replaced; then "click" alone, because no component answers the last name.
TEST_F(PointerTest, AUseClicksTheButtonThenSendsTheMessageOrInvokesTheEvent) {
  auto& button = panel.addComponent<WorldButton>();
  button.onClick.addListener([this] { seen.push_back("click"); });
  panel.addComponent<Uses>().seen = &seen;
  runFrames(1);
  input.Use();
  input.useCustomMessage = true;
  input.message = "Pressed";
  input.Use();
  input.message = "NobodyHandlesThis";
  input.Use();
  EXPECT_THAT(seen, ElementsAre("click", "event", "click", "message", "click"));
}

// No button is pressed here, so both events come from the contact itself: one for the tag, one for
// the hand. The second frame of overlap must not add more.
TEST_F(PointerTest, ASearchTagContactThatIsAlsoAHandUsesTwice) {
  auto& volume = *panel.getComponent<BoxCollider>();
  volume.isTrigger = true;
  volume.refresh();
  input.usesTriggers = true;
  input.useGrabNThrow = true;
  right.object().setTag("SearchTag");
  auto& body = right.object().addComponent<Rigidbody>();  // a hand rides a kinematic body
  body.isKinematic = true;
  body.useGravity = false;
  runFrames(1);
  right.transform().setPosition(panel.transform().position());
  runFrames(2);
  EXPECT_THAT(seen, ElementsAre("event", "event"));
}

class MenuTest : public HandsFixture {
 protected:
  SceneObject& rigRoot = scene().createObject("Player");
  CameraRig& cameraRig = rigRoot.addComponent<CameraRig>();
  SceneObject& group = scene().createObject("Menu");
  VRMenuSystem& menu = scene().createObject("MenuSystem").addComponent<VRMenuSystem>();

  MenuTest() {
    menu.menuButton = Button::Three;
    menu.vrUIGroup = group;
    menu.distance = 0.5f;
    menu.Offset = Vec3(0.0f, 0.1f, 0.0f);
    // Both hands are given pitch, yaw and roll, so a menu that copied its anchor's rotation
    // outright would show a roll of 40 or -25 degrees.
    device.setHandPose(Controller::LeftTouch, Vec3(-0.3f, 1.0f, 0.2f), fromEuler(Vec3(30.0f, 20.0f, 40.0f)));
    device.setHandPose(Controller::RightTouch, Vec3(0.3f, 1.0f, 0.2f), fromEuler(Vec3(-10.0f, -30.0f, -25.0f)));
    runFrames(1);
  }
  // One full press and release over two frames. The released frame is needed for the next tap to
  // count as a new press.
  void tap(Controller c) {
    device.setButton(c, Button::Three, true);
    runFrames(1);
    device.setButton(c, Button::Three, false);
    runFrames(1);
  }
};

TEST_F(MenuTest, ItStartsClosedAndEachHandsButtonOpensMovesOrClosesIt) {
  EXPECT_FALSE(menu.UIOn);
  EXPECT_FALSE(group.activeSelf());
  tap(Controller::RightTouch);
  EXPECT_TRUE(menu.UIOn);
  EXPECT_EQ(menu.anchor(), cameraRig.rightHandAnchor.get());
  tap(Controller::LeftTouch);  // open at the right hand: moves to the left, stays open
  EXPECT_TRUE(menu.UIOn);
  EXPECT_TRUE(group.activeSelf());
  EXPECT_EQ(menu.anchor(), cameraRig.leftHandAnchor.get());
  tap(Controller::LeftTouch);
  EXPECT_FALSE(menu.UIOn);
  EXPECT_FALSE(group.activeSelf());
}

TEST_F(MenuTest, TheMenuStandsInFrontOfTheAnchorAndNeverRolls) {
  tap(Controller::LeftTouch);
  const Transform& anchor = *cameraRig.leftHandAnchor;
  // The 0.1 lift is added along the world's y axis, while the 0.5 distance follows the hand's own
  // forward direction, pitch included.
  const Vec3 expected = anchor.position() + Vec3(0.0f, 0.1f, 0.0f) + anchor.forward() * 0.5f;
  EXPECT_LT(glm::distance(group.transform().position(), expected), 1e-4f);
  const Vec3 euler = group.transform().eulerAngles();
  // deltaAngle compares around the circle, so an Euler angle read back as 359.999 still counts as
  // almost 0.
  EXPECT_NEAR(deltaAngle(0.0f, euler.z), 0.0f, 1e-3f);
  EXPECT_NEAR(deltaAngle(euler.x, anchor.eulerAngles().x), 0.0f, 1e-2f);
  // The override replaces the hand's 30 degree pitch with a fixed 15. RepositionUI applies it at
  // once, without a frame.
  menu.xOverRide = true;
  menu.xOverRideNum = 15.0f;
  menu.RepositionUI();
  EXPECT_NEAR(deltaAngle(15.0f, group.transform().eulerAngles().x), 0.0f, 1e-2f);
  EXPECT_NEAR(deltaAngle(0.0f, group.transform().eulerAngles().z), 0.0f, 1e-3f);
}

// A branch with two perches, a hint to hide and a flock; the analytics client in memory.
class BranchTest : public HandsFixture {
 protected:
  Analytics& analytics = engine.install<Analytics>();
  BirdFlock& flock = makeFlock();
  VRGrabObject& branch = addBall("Branch", right.transform().position());
  BranchGrabInfo& info = branch.object().addComponent<BranchGrabInfo>();
  SceneObject& hint = scene().createObject("Hint");
  std::vector<LandingSpot*> spots;

  BranchTest() {
    for (int i = 0; i < 2; ++i) {
      SceneObject& perch = scene().createObject("Perch", &branch.transform());
      spots.push_back(&perch.addComponent<LandingSpot>());
      info.myLandingSpots.emplace_back(spots.back());
    }
    info.turnOff.emplace_back(&hint);
  }
  // Called while the members are still being initialised, so it may rely on the base fixture
  // alone.
  BirdFlock& makeFlock() {
    auto& f = scene().createObject("Flock").addComponent<BirdFlock>();
    f.count = 4;
    return f;
  }
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& e : analytics.sent()) out.push_back(e.name);
    return out;
  }
  bool called() const { return spots[0]->called() && spots[1]->called(); }
};

// A bird index of 0 or more means the perch is taken, and -1 means it is free. The hint is
// switched back on between the pick-ups to show that the second leaves it alone.
TEST_F(BranchTest, EveryPickUpSendsTheEventAndCallsBirdsTheFirstAlsoHidesTheHint) {
  settle();
  press(right);
  runFrames(1);
  EXPECT_FALSE(hint.activeSelf());
  EXPECT_TRUE(called());
  EXPECT_GE(flock.birdOf(*spots[0]), 0);
  release(right);
  runFrames(2);
  EXPECT_FALSE(spots[0]->called());
  EXPECT_EQ(flock.birdOf(*spots[0]), -1);
  hint.setActive(true);
  // The released branch moves freely, so it is put back in the hand and its velocity cleared;
  // otherwise the second press could miss it.
  branch.transform().setPosition(right.transform().position());
  branch.yourBody->setVelocity(Vec3(0.0f));
  runFrames(2);
  press(right);
  runFrames(1);
  EXPECT_TRUE(hint.activeSelf());  // only the first pick-up hides it
  EXPECT_TRUE(called());
  const std::string name = "BranchGrabbedLevel" + std::to_string(scene().buildIndex());
  EXPECT_THAT(events(), ElementsAre(name, name));
}

// The right hand never lets go here. Since `called()` is still true after the takeover, the
// release must be handled before the new grab; the other order would leave the perches uncalled.
// The second event shows that the takeover counts as a pick-up.
TEST_F(BranchTest, AHandToHandTakeoverReleasesAndCallsTheBirdsInTheSameStep) {
  settle();
  press(right);
  runFrames(1);
  right.transform().setPosition(left.transform().position() + Vec3(0.05f, 0.0f, 0.0f));
  runFrames(2);
  press(left);
  runFrames(1);
  ASSERT_EQ(left.grabObject.get(), &branch);
  EXPECT_TRUE(called());
  EXPECT_EQ(events().size(), 2u);
}

}  // namespace
}  // namespace fernway::testing
