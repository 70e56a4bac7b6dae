/*
 * Exercises a switch that is armed by touch and flipped by a hand's press, even from a distance.
 * Touching makes a hand the current grabber, and it stays so after leaving until the other hand
 * touches. Two listeners record the flips in order, so the tests can see both missing and surplus
 * ones.
 */
#include "environment/toggle_asset.hpp"

#include "hands/hands_fixture.hpp"
#include "platform/physics/rigidbody.hpp"

namespace fernway::testing {
namespace {

// A lantern switch beside the rig's two hands.
class ToggleAssetTest : public HandsFixture {
 protected:
  ToggleAsset* toggle = nullptr;
  MeshRenderer* face = nullptr;
  AssetRef<Material> on = std::make_shared<Material>(nullptr, "On"), off = std::make_shared<Material>(nullptr, "Off");
  std::vector<std::string> calls;

  void SetUp() override {
    SceneObject& o = scene().createObject("Switch");
    o.transform().setPosition(Vec3(0.0f, 1.2f, 0.0f));
    auto& box = o.addComponent<BoxCollider>();
    // The box reaches 0.1 from its centre each way, and touchAndLeave() puts the hand right at
    // that centre.
    box.size = Vec3(0.2f);
    box.isTrigger = true;
    box.refresh();
    o.addComponent<Rigidbody>().isKinematic = true;
    face = &o.addComponent<MeshRenderer>();
    toggle = &o.addComponent<ToggleAsset>();
    toggle->changeRenderer = face;
    toggle->onImage = on;
    toggle->offImage = off;
    toggle->toggleOnEvent.addListener([this] { calls.push_back("on"); });
    toggle->toggleOffEvent.addListener([this] { calls.push_back("off"); });
    settle();
  }

  void touchAndLeave(VRSimpleGrabSystem& hand) {
    // The hand returns here after the touch, so later clicks come from outside the box.
    const Vec3 home = hand.transform().position();
    hand.transform().setPosition(Vec3(0.0f, 1.2f, 0.0f));
    // Gives physics time to notice the overlap before the hand moves off again.
    runFrames(2);
    hand.transform().setPosition(home);
    runFrames(2);
  }

  void click(VRSimpleGrabSystem& hand) {
    press(hand);
    // The press is held over several frames, yet must count as a single flip.
    runFrames(3);
    release(hand);
    runFrames(1);
  }
};

TEST_F(ToggleAssetTest, TheLastHandToTouchFlipsItFromAfarUntilTheOtherTouches) {
  click(left);
  EXPECT_TRUE(calls.empty()) << "no hand has touched it yet";
  touchAndLeave(left);
  EXPECT_EQ(toggle->grabber(), &left);
  click(left);
  EXPECT_TRUE(toggle->isOn);
  EXPECT_EQ(face->sharedMaterial, on);
  click(right);
  EXPECT_EQ(calls, (std::vector<std::string>{"on"})) << "the right hand has not touched it";
  touchAndLeave(right);
  // Ignored, since the right hand touched last; had it counted, the list below would hold three
  // entries.
  click(left);
  click(right);
  EXPECT_EQ(calls, (std::vector<std::string>{"on", "off"}));
  EXPECT_FALSE(toggle->isOn);
  EXPECT_EQ(face->sharedMaterial, off);
}

TEST_F(ToggleAssetTest, EachFlipShowsItsEffectForTwoSeconds) {
  auto effect = std::make_shared<Template>(engine, "Sparkle");
  toggle->activateEffect = effect;
  // Flips the switch directly, so no hand has to touch it first.
  toggle->ToggleSystem();
  runFrames(1);
  ASSERT_NE(scene().find("Sparkle(Clone)"), nullptr);
  runFor(2.1);
  EXPECT_EQ(scene().find("Sparkle(Clone)"), nullptr);
}

}  // namespace
}  // namespace fernway::testing
