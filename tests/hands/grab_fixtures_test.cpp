/*
 * Puts a dispenser, a pocket and a chest into a simulated scene and checks how they hand out, hold
 * and lock grabbable objects. The test classes build on HandsFixture: constructors set up the
 * scene, helpers play the user's part by moving transforms and pressing buttons, and frames are
 * then run so that the components can react. Contacts and button presses take effect while frames
 * run, so the order of move, settle, press and run matters. Expected counts follow from the delays
 * and box sizes set in the fixtures.
 */
#include <memory>

#include <gtest/gtest.h>

#include "hands_fixture.hpp"
#include "platform/core/template.hpp"

namespace fernway::testing {
namespace {

// The post stands at the right hand's position, so a waiting copy already lies inside that hand's
// trigger volume and can be grabbed without moving anything. Gravity is off on the template, which
// keeps a dropped copy from falling out of reach.
class DispenserTest : public HandsFixture {
 protected:
  std::shared_ptr<Template> ball = std::make_shared<Template>(engine, "Ball");
  std::shared_ptr<Template> sparkle = std::make_shared<Template>(engine, "Sparkle");
  SceneObject& post = scene().createObject("Dispenser");
  VRGrabThrowDispenser* dispenser = nullptr;

  DispenserTest() {
    auto& sphere = ball->root().addComponent<SphereCollider>();
    sphere.radius = 0.05f;
    ball->root().addComponent<Rigidbody>().useGravity = false;
    ball->root().addComponent<VRGrabObject>();
    post.transform().setPosition(right.transform().position());
  }
  // Sets the fields before a frame runs, because the first copy must exist once that frame is
  // over. The effect is due 0.25 s after a grab and the copy after 0.5 s, which lets a test look
  // between the two.
  VRGrabThrowDispenser& make(bool respawnOnDeath) {
    dispenser = &post.addComponent<VRGrabThrowDispenser>();
    dispenser->dispensingObject = ball;
    dispenser->respawnEffect = sparkle;
    dispenser->respawnDelay = 0.5f;
    dispenser->particleDelay = 0.25f;
    dispenser->respawnOnDeath = respawnOnDeath;
    runFrames(1);
    return *dispenser;
  }
  int copies() {
    int n = 0;
    // The comparison adds 0 or 1. An object marked for destruction can still be in the list, so it
    // is left out.
    for (const auto& o : engine.scene().objects()) n += o->name() == "Ball(Clone)" && !o->destroyPending();
    return n;
  }
  int effects() {
    int n = 0;
    for (const auto& o : engine.scene().objects()) n += o->name() == "Sparkle(Clone)" && !o->destroyPending();
    return n;
  }
  void grabAndThrowAway() {
    settle();
    press(right);
    runFrames(1);
    release(right);
    runFrames(1);
    right.grabObject.reset();
  }
};

TEST_F(DispenserTest, TheFirstCopyWaitsKinematicInTheDispenserAndFallsBackToTheRootWhenDropped) {
  VRGrabThrowDispenser& d = make(false);
  ASSERT_NE(d.current(), nullptr);
  EXPECT_EQ(copies(), 1);
  EXPECT_EQ(d.current()->transform().parent(), &post.transform());
  EXPECT_TRUE(d.current()->yourBody->isKinematic);
  VRGrabObject* first = d.current();
  grabAndThrowAway();
  EXPECT_EQ(first->transform().parent(), nullptr);
}

TEST_F(DispenserTest, AGrabSchedulesExactlyOneReplacementAndOneEffect) {
  VRGrabThrowDispenser& d = make(false);
  VRGrabObject* first = d.current();
  grabAndThrowAway();
  // About 0.33 s after the grab: past the effect's 0.25 s, short of the copy's 0.5 s. The second
  // wait brings it to about 0.63 s.
  runFor(0.3);
  EXPECT_EQ(effects(), 1);
  EXPECT_EQ(copies(), 1);
  runFor(0.3);
  EXPECT_EQ(copies(), 2);
  EXPECT_NE(d.current(), first);
  // The first copy, taken again from where it was thrown, makes no more.
  first->transform().setPosition(left.transform().position());
  // Any velocity left from the throw could carry the copy out of the left hand's volume before the
  // press.
  first->yourBody->setVelocity(Vec3(0.0f));
  runFrames(2);
  press(left);
  runFrames(1);
  ASSERT_EQ(left.grabObject.get(), first);
  // Twice the respawn delay, long enough for another replacement to show up if this grab had
  // scheduled one.
  runFor(1.0);
  EXPECT_EQ(copies(), 2);
  runFor(2.0);
  EXPECT_EQ(effects(), 0);  // the effect lasts 2 s
}

TEST_F(DispenserTest, WithRespawnOnDeathTheNextCopyComesOnlyWhenTheTakenOneIsGoneAndWithoutEffect) {
  VRGrabThrowDispenser& d = make(true);
  // A Ref turns empty when its object is destroyed. The count is 1 both before and after, so the
  // empty Ref is what tells the old copy from the new one.
  Ref<VRGrabObject> first = d.current();
  grabAndThrowAway();
  runFor(1.0);
  EXPECT_EQ(copies(), 1);
  EXPECT_EQ(d.current(), first.get());
  engine.destroy(first->object());
  runFrames(2);
  EXPECT_FALSE(first);
  EXPECT_EQ(copies(), 1);  // the new one
  ASSERT_NE(d.current(), nullptr);
  EXPECT_EQ(d.current()->transform().parent(), &post.transform());
  EXPECT_EQ(effects(), 0);
}

TEST_F(DispenserTest, DisablingBetweenAGrabAndTheEffectCancelsTheEffectButNotTheCopy) {
  VRGrabThrowDispenser& d = make(false);
  grabAndThrowAway();
  d.setEnabled(false);
  // An effect started at 0.25 s would live for 2 s and still be counted here, so a count of zero
  // means that none was started.
  runFor(1.0);
  EXPECT_EQ(effects(), 0);
  EXPECT_EQ(copies(), 2);
}

// A lock (a pocket for "Key" items) with its key and a wrong key, both tagged.
class PocketTest : public HandsFixture {
 protected:
  SceneObject& lockObject = scene().createObject("Lock");
  VRGrabThrowPocket& lock = lockObject.addComponent<VRGrabThrowPocket>();
  VRGrabObject& key = tagged(addBall("Key", Vec3(0.0f, 3.0f, 0.0f)));
  VRGrabObject& wrong = tagged(addBall("Wrong", Vec3(0.0f, 3.0f, 2.0f)));
  int opened = 0;

  // The closing frame runs after the fields are set, so the lock meets it with its tag, key and
  // options in place. The box reaches 0.1 m from its centre, and the right hand, 0.4 m away with a
  // radius of 0.1 m, stays clear of it.
  PocketTest() {
    lockObject.transform().setPosition(Vec3(0.5f, 1.2f, 0.4f));
    auto& volume = lockObject.addComponent<BoxCollider>();
    volume.size = Vec3(0.2f);
    volume.isTrigger = true;
    volume.refresh();
    lock.searchTag = "Key";
    lock.correctObject = key;
    lock.lockObject = true;
    lock.centerObject = true;
    lock.myEvent.addListener([this] { ++opened; });
    runFrames(1);
  }
  VRGrabObject& tagged(VRGrabObject& o) {
    o.object().setTag("Key");
    return o;
  }
  // Carries the item in the right hand into the lock and lets go there.
  void placeWithHand(VRGrabObject& item) {
    item.transform().setPosition(right.transform().position());
    settle();
    press(right);
    runFrames(1);
    ASSERT_EQ(right.grabObject.get(), &item);
    // 5 cm off the centre is still inside the box, and it leaves the centring something to
    // correct.
    right.transform().setPosition(lockObject.transform().position() + Vec3(0.05f, 0.0f, 0.0f));
    runFrames(2);
    release(right);
    runFrames(3);
    right.transform().setPosition(Vec3(0.5f, 1.2f, 0.0f));
    runFrames(3);
  }
};

// The key keeps isGrabbed although the hand has let go. The second try with the hand and the extra
// second show that neither raises the event again.
TEST_F(PocketTest, TheKeyRaisesTheEventOnceStaysCentredAndCannotBeTakenOut) {
  placeWithHand(key);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(key.isLocked);
  EXPECT_TRUE(key.isGrabbed);
  EXPECT_EQ(key.transform().parent(), &lockObject.transform());
  EXPECT_LT(glm::distance(key.transform().position(), lockObject.transform().position()), 1e-4f);
  EXPECT_FALSE(lock.enabled());
  // A hand at the key cannot take it.
  right.transform().setPosition(lockObject.transform().position());
  settle();
  press(right);
  runFrames(2);
  EXPECT_FALSE(right.grabObject);
  EXPECT_EQ(key.transform().parent(), &lockObject.transform());
  runFor(1.0);
  EXPECT_EQ(opened, 1);
}

TEST_F(PocketTest, AWrongItemWithTheTagIsHeldButRaisesNothingAndCanBeTakenBack) {
  placeWithHand(wrong);
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(wrong.isLocked);
  EXPECT_EQ(wrong.transform().parent(), &lockObject.transform());
  EXPECT_FALSE(lock.hasObject);  // cleared on the frame after the pick-up
  EXPECT_TRUE(lock.enabled());
  right.transform().setPosition(lockObject.transform().position());
  settle();
  press(right);
  runFrames(1);
  EXPECT_EQ(right.grabObject.get(), &wrong);
}

TEST_F(PocketTest, AnUntaggedItemIsIgnored) {
  // The hand can still carry the item, since the tag matters to the pocket and not to the grab.
  wrong.object().setTag("Untagged");
  placeWithHand(wrong);
  EXPECT_EQ(lock.slottedObject.get(), nullptr);
  EXPECT_NE(wrong.transform().parent(), &lockObject.transform());
}

TEST_F(PocketTest, AScaledPocketThatRestoresScaleWarnsOnEveryStep) {
  lock.scaleObject = true;
  lockObject.transform().setLocalScale(Vec3(2.0f));
  ExpectLog warned(engine, LogLevel::Error, "VR Pocket not set to 1,1,1 Scale scaling issues may occour");
  // The log keeps earlier entries, so the test compares two counts instead of expecting a total.
  std::size_t before = 0;
  for (const auto& e : engine.log().entries()) before += e.message.find("VR Pocket") != std::string::npos;
  runFrames(3);
  std::size_t after = 0;
  for (const auto& e : engine.log().entries()) after += e.message.find("VR Pocket") != std::string::npos;
  EXPECT_EQ(after - before, 3u);  // one physics step per frame
}

// A chest (a trigger volume) with a lid handle and a stone inside.
class ChestTest : public HandsFixture {
 protected:
  SceneObject& chestObject = scene().createObject("Chest");
  VRGrabChestScript& chest = chestObject.addComponent<VRGrabChestScript>();
  VRGrabObject& handle = addBall("Handle", Vec3(0.0f, 3.0f, 3.0f));
  VRGrabObject& stone = addBall("Stone", Vec3(0.0f, 3.0f, 4.0f));
  VRGrabObject& apple = addBall("Apple", Vec3(0.0f, 3.0f, 5.0f));

  ChestTest() {
    chestObject.transform().setPosition(Vec3(0.0f, 3.0f, -3.0f));
    auto& volume = chestObject.addComponent<BoxCollider>();  // made a trigger by the chest
    volume.size = Vec3(0.6f);
    volume.refresh();
    chest.handle = handle;
    runFrames(1);
  }
  void moveInto(VRGrabObject& o, bool inside) {
    // The outside spot is 9 m from the chest, far beyond the box's reach of 0.3 m.
    o.transform().setPosition(inside ? chestObject.transform().position() : Vec3(0.0f, 3.0f, 6.0f));
    runFrames(2);
  }
};

// The handle stands for the lid: inside the volume means shut, outside means open. It is not
// listed as content, so with handle, stone and apple inside the list holds 2. Locking happens when
// the handle enters, which is why the apple added later stays free.
TEST_F(ChestTest, ClosingTheLidLocksWhatLiesInsideAndOpeningFreesIt) {
  EXPECT_TRUE(chestObject.getComponent<BoxCollider>()->isTrigger);
  moveInto(stone, true);
  EXPECT_EQ(chest.objectsInChest.size(), 1u);
  moveInto(handle, true);  // lid shut
  EXPECT_TRUE(stone.isLocked);
  EXPECT_FALSE(handle.isLocked);
  moveInto(apple, true);  // put in while shut: listed, not locked until the next shut
  EXPECT_EQ(chest.objectsInChest.size(), 2u);
  EXPECT_FALSE(apple.isLocked);
  moveInto(handle, false);  // lid open
  EXPECT_FALSE(stone.isLocked);
  moveInto(apple, false);
  EXPECT_EQ(chest.objectsInChest.size(), 1u);
}

}  // namespace
}  // namespace fernway::testing
