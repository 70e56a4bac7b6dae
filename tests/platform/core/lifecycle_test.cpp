/*
 * Drives a real engine frame by frame and checks when component hooks, engine services,
 * destruction, scene loads and instantiation take effect. Recorders write a label and a hook name
 * to the fixture's journal, which a test clears, fills by running frames and then compares in
 * exact order. Small components and services defined between the tests cover what a recorder can't
 * show, such as references in a copied tree or a service that installs another. Much of the
 * engine's work waits for the end of the frame, so many tests look at the state both before and
 * after a runFrames call.
 */
#include <gmock/gmock.h>

#include "platform/core/template.hpp"
#include "recorder.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records the end-of-frame resume point as well, so the journal shows where it sits.
class EndOfFrameRecorder : public Recorder {
  FERNWAY_COMPONENT(EndOfFrameRecorder)

 public:
  void onStart() override {
    Recorder::onStart();
    // Started after the base has noted its start, and still early enough that the first
    // end-of-frame note falls in the same frame.
    startSequence(loop());
  }

 private:
  Sequence loop() {
    // The sequence waits at the co_await and goes round once a frame. The loop has no exit of its
    // own: it stops being resumed when the component is destroyed, as HooksRunInFrameOrder shows.
    for (;;) {
      co_await endOfFrame();
      note("end-of-frame");
    }
  }
};

class LifecycleTest : public EngineFixture {
 protected:
  // Exactly one physics step per frame.
  LifecycleTest() { engine.time().fixedDeltaTime = kDt; }

  std::vector<std::string> journal;

  template <class R = Recorder>
  R& addRecorder(SceneObject& object, std::string label) {
    // Set the journal before the hooks run: build unawakened, then attach.
    auto r = std::make_unique<R>();
    r->label = std::move(label);
    r->journal = &journal;
    // Taken before the move, which leaves r null. The component itself stays at its address on the
    // heap, so the reference holds until the engine destroys it.
    R& ref = *r;
    object.attach(std::move(r));
    return ref;
  }
};

TEST_F(LifecycleTest, HooksRunInFrameOrder) {
  SceneObject& object = scene().createObject("thing");
  addRecorder<EndOfFrameRecorder>(object, "a");
  // No frame has run yet: create and enable happen inside attach, while start waits for the first
  // frame.
  EXPECT_THAT(journal, ElementsAre("a:create", "a:enable"));

  journal.clear();
  runFrames(1);
  EXPECT_THAT(journal, ElementsAre("a:start", "a:physics", "a:frame", "a:late", "a:render", "a:end-of-frame"));

  journal.clear();
  engine.destroy(object);
  runFrames(1);
  // Once destroyed it gets no more hooks, and is torn down at the end of the frame.
  EXPECT_THAT(journal, ElementsAre("a:disable", "a:destroy"));
}

TEST_F(LifecycleTest, ComponentsRunInCreationOrderAndInactiveOnesDoNot) {
  SceneObject& first = scene().createObject("first");
  SceneObject& second = scene().createObject("second");
  // Components are added in the opposite order to their objects, so the expected "b before a"
  // below shows that the creation of the component decides, not that of the object.
  addRecorder(second, "b");
  addRecorder(first, "a");
  second.setActive(false);
  journal.clear();
  runFrames(1);
  EXPECT_THAT(journal, ElementsAre("a:start", "a:physics", "a:frame", "a:late", "a:render"));

  journal.clear();
  // Enable runs at once, but b was inactive in the frame before and has never started, so its
  // start follows in the next frame. It then takes its old place ahead of a in each phase.
  second.setActive(true);
  runFrames(1);
  EXPECT_THAT(journal, ElementsAre("b:enable", "b:start", "b:physics", "a:physics", "b:frame", "a:frame", "b:late",
                                   "a:late", "b:render", "a:render"));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheChildrensComponents) {
  SceneObject& parent = scene().createObject("parent");
  SceneObject& child = scene().createObject("child", &parent.transform());
  addRecorder(child, "c");
  journal.clear();
  // The child keeps its own active flag and is inactive only through its parent. Its component is
  // disabled inside this call, without a frame being run.
  parent.setActive(false);
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_THAT(journal, ElementsAre("c:disable"));
}

TEST_F(LifecycleTest, AnExceptionInOneComponentIsLoggedAndTheOthersRun) {
  ExpectLog expect(engine, LogLevel::Error, "recorder failed on purpose");
  SceneObject& object = scene().createObject("thing");
  // Set after attaching, which is early enough because onFrame first runs in the frame below.
  addRecorder(object, "a").failInFrame = true;
  addRecorder(object, "b");
  journal.clear();
  runFrames(1);
  // The failure costs a nothing but the rest of that one onFrame call: a still gets its late and
  // render hooks, and b misses none.
  EXPECT_THAT(journal, ElementsAre("a:start", "b:start", "a:physics", "b:physics", "a:frame", "b:frame", "a:late",
                                   "b:late", "a:render", "b:render"));
  ASSERT_EQ(engine.log().count(LogLevel::Error, "recorder failed on purpose"), 1u);
  // The log entry has to name the component type, the hook and the object, so that the failing
  // component can be found.
  EXPECT_TRUE(engine.log().contains("Recorder.onFrame on 'thing'"));
}

// Only onFrame of its own; a type below it inherits that and adds onLateFrame.
class FrameOnly : public Component {
  FERNWAY_COMPONENT(FrameOnly)

 public:
  // Must be set before the first frame, since the hooks use it unchecked.
  std::vector<std::string>* journal = nullptr;
  std::string label;
  void onFrame() override { journal->push_back(label + ":frame"); }
};

class FrameAndLate : public FrameOnly {
  FERNWAY_COMPONENT(FrameAndLate)

 public:
  void onLateFrame() override { journal->push_back(label + ":late"); }
};

class Idle : public Component {
  FERNWAY_COMPONENT(Idle)
};

TEST_F(LifecycleTest, EachHookReachesEveryTypeThatHasItAndKeepsCreationOrderAmongThem) {
  // The hooks of a type are a set of bits. An inherited override counts too, so FrameAndLate has
  // the frame bit although it declares only onLateFrame.
  EXPECT_EQ(frameHooksOf<Idle>(), 0);
  EXPECT_EQ(frameHooksOf<FrameOnly>(), kHookFrame);
  EXPECT_EQ(frameHooksOf<FrameAndLate>(), kHookFrame | kHookLateFrame);
  EXPECT_EQ(frameHooksOf<Recorder>(), kAllFrameHooks);

  SceneObject& object = scene().createObject("thing");
  // C can't be deduced from the arguments, hence the calls spelled add.operator()<C>(...). As in
  // addRecorder, the fields are filled in before attach.
  const auto add = [&]<class C>(std::string label) -> C& {
    auto c = std::make_unique<C>();
    c->journal = &journal;
    c->label = std::move(label);
    C& ref = *c;
    object.attach(std::move(c));
    return ref;
  };
  object.addComponent<Idle>();
  add.operator()<FrameOnly>("f");
  FrameAndLate& both = add.operator()<FrameAndLate>("b");
  addRecorder(object, "r");
  add.operator()<FrameOnly>("g");
  // The first frame also brings the recorder's start note. Clearing the journal after it leaves
  // only the hooks that come back each frame.
  runFrames(1);
  journal.clear();
  runFrames(1);
  EXPECT_THAT(journal,
              ElementsAre("r:physics", "f:frame", "b:frame", "r:frame", "g:frame", "b:late", "r:late", "r:render"));

  // A destroyed one leaves every list it was on; the others keep their order.
  engine.destroy(both);
  // The destruction finishes at the end of this frame, so the order is read from the next one.
  runFrames(1);
  journal.clear();
  runFrames(1);
  EXPECT_THAT(journal, ElementsAre("r:physics", "f:frame", "r:frame", "g:frame", "r:late", "r:render"));
}

TEST_F(LifecycleTest, HandlesEmptyAtTheEndOfTheFrameOfDestruction) {
  SceneObject& object = scene().createObject("thing");
  Recorder& r = addRecorder(object, "a");
  // One handle each to the object, a component on it and its transform, since destroying the
  // object must empty the three of them together.
  Ref<SceneObject> objectRef(object);
  Ref<Recorder> componentRef(r);
  Ref<Transform> transformRef(object.transform());
  engine.destroy(object);
  EXPECT_TRUE(objectRef);  // still there for the rest of this frame
  runFrames(1);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(componentRef);
  EXPECT_FALSE(transformRef);
  // Using an empty handle throws instead of reaching into freed memory.
  EXPECT_THROW(componentRef->note("x"), MissingReference);
  EXPECT_EQ(scene().find("thing"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestructionWaitsItsTime) {
  SceneObject& object = scene().createObject("thing");
  Ref<SceneObject> ref(object);
  engine.destroy(object, 0.5f);
  runFor(0.5);  // the last frame run starts at 0.5 - kDt
  EXPECT_TRUE(ref);
  // This frame starts at 0.5, when the delay is up, so the object is gone by its end.
  runFrames(1);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
  SceneObject& object = scene().createObject("thing");
  Recorder& r = addRecorder(object, "a");
  runFrames(1);
  journal.clear();
  engine.destroy(r);
  runFrames(1);
  EXPECT_THAT(journal, ElementsAre("a:disable", "a:destroy"));
  EXPECT_EQ(object.getComponent<Recorder>(), nullptr);
  // The object is still there although its only added component is gone. Destroying a component
  // must not spread to its owner.
  EXPECT_TRUE(Ref<SceneObject>(object));
}

// A component that points at another object of its tree and at a component on it.
class Linker : public Component {
  FERNWAY_COMPONENT(Linker)

 public:
  Ref<SceneObject> target;
  Ref<Recorder> recorder;
  std::vector<Ref<Transform>> marks;
  int count = 0;
  // Stays at -1 until onCreate runs, which tells a template component from an instantiated one.
  int createdWithCount = -1;

  // These are the fields the test expects to find copied. createdWithCount is left out, as
  // onCreate sets it on each instance.
  static void describe(Describer<Linker>& d) {
    d.field("target", &Linker::target)
        .field("recorder", &Linker::recorder)
        .field("marks", &Linker::marks)
        .field("count", &Linker::count);
  }
  void onCreate() override { createdWithCount = count; }
};

TEST_F(LifecycleTest, InstantiateCopiesFieldsRemapsInnerReferencesAndNamesTheCopy) {
  Template prefab(engine, "Seed");
  SceneObject& root = prefab.root();
  SceneObject& child = prefab.objects().createObject("Sprout", &root.transform());
  auto& recorder = child.addComponent<Recorder>();
  recorder.label = "inner";
  SceneObject& outside = scene().createObject("Outside");
  auto& linker = root.addComponent<Linker>();
  linker.target = Ref<SceneObject>(child);
  linker.recorder = Ref<Recorder>(recorder);
  // One mark points inside the prefab's tree and one outside it, so the same list covers a
  // reference that must be remapped and one that must be kept.
  linker.marks = {Ref<Transform>(child.transform()), Ref<Transform>(outside.transform())};
  linker.count = 7;
  EXPECT_EQ(linker.createdWithCount, -1);  // template components never run

  SceneObject& copy = engine.instantiate(prefab.root(), Vec3(1, 2, 3), Quat(1, 0, 0, 0));
  EXPECT_EQ(copy.name(), "Seed(Clone)");
  EXPECT_EQ(copy.transform().position(), Vec3(1, 2, 3));
  auto* copied = copy.getComponent<Linker>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->createdWithCount, 7);  // onCreate ran inside instantiate, after the copy
  ASSERT_TRUE(copied->target);
  EXPECT_EQ(copied->target->name(), "Sprout");
  // A plain copy of the reference would still point at the prefab's child. It has to lead to the
  // new Sprout, whose parent is the copied root.
  EXPECT_NE(copied->target.get(), &child);
  EXPECT_EQ(copied->target->transform().parent(), &copy.transform());
  EXPECT_EQ(copied->recorder.get(), copied->target->getComponent<Recorder>());
  EXPECT_EQ(copied->recorder->label, "inner");
  ASSERT_EQ(copied->marks.size(), 2u);
  EXPECT_EQ(copied->marks[0].get(), &copied->target->transform());
  EXPECT_EQ(copied->marks[1].get(), &outside.transform());  // outside the tree: kept
}

class Reporter : public Component {
  FERNWAY_COMPONENT(Reporter)
 public:
  std::string* out = nullptr;
  // Asks for the current scene's name during teardown, so the test can tell whether the old scene
  // is still current then. The pointer must be set before the component is destroyed.
  void onDestroy() override { *out = scene().name(); }
};

TEST_F(LifecycleTest, SceneLoadHappensAtTheEndOfTheFrameAndTearsTheOldSceneDown) {
  std::string seenDuringTeardown;
  // The order of adding gives the build index: Menu is 0 and World is 1, the index checked below.
  engine.sceneList().add("Menu", [](Scene&) { return Result<void>{}; });
  engine.sceneList().add("World", [&](Scene& s) -> Result<void> {
    s.createObject("Ground");
    return {};
  });
  ASSERT_TRUE(engine.loadSceneNow("Menu"));
  auto& reporter = scene().createObject("r").addComponent<Reporter>();
  reporter.out = &seenDuringTeardown;
  // Only asks for the load, so the name is still Menu on the next line. The switch comes at the
  // end of the next frame, which also destroys the reporter and ends the use of its reference.
  engine.loadScene("World");
  EXPECT_EQ(scene().name(), "Menu");
  runFrames(1);
  EXPECT_EQ(scene().name(), "World");
  EXPECT_EQ(scene().buildIndex(), 1);
  EXPECT_EQ(seenDuringTeardown, "Menu");
  EXPECT_NE(scene().find("Ground"), nullptr);
  // Exactly zero, because the load comes at the end of the frame and no later frame has advanced
  // the clock.
  EXPECT_EQ(engine.time().timeSinceSceneLoad, 0.0);
}

TEST_F(LifecycleTest, UnknownOrFailingScenesLoadNothing) {
  engine.sceneList().add("Broken", [](Scene&) -> Result<void> { return Failure{"bad file"}; });
  ExpectLog unknown(engine, LogLevel::Error, "Scene 'Nowhere' couldn't be loaded");
  ExpectLog broken(engine, LogLevel::Error, "Scene 'Broken' couldn't be loaded: bad file");
  scene().createObject("keep");
  // An unknown name is reported during the call itself, before a frame runs.
  engine.loadScene("Nowhere");
  EXPECT_EQ(engine.log().count(LogLevel::Error, "'Nowhere'"), 1u);
  engine.loadScene("Broken");
  runFrames(1);
  // A builder that fails must not cost the current scene, so its object is still found.
  EXPECT_NE(scene().find("keep"), nullptr);
  EXPECT_EQ(engine.log().count(LogLevel::Error, "bad file"), 1u);
}

TEST_F(LifecycleTest, FindHelpersSkipInactiveObjects) {
  SceneObject& hidden = scene().createObject("hidden");
  hidden.setTag("Player");
  // The hidden object is created first and has the same tag. A search that ignored activity would
  // return it instead of shown.
  hidden.setActive(false);
  SceneObject& shown = scene().createObject("shown");
  shown.setTag("Player");
  auto& off = hidden.addComponent<Recorder>();
  auto& on = shown.addComponent<Recorder>();
  EXPECT_EQ(scene().findWithTag("Player"), &shown);
  EXPECT_EQ(scene().findFirst<Recorder>(), &on);
  EXPECT_EQ(scene().findAllWithTag("Player").size(), 1u);
  // Asking an object directly doesn't look at its activity; only the searches through the scene
  // do.
  EXPECT_EQ(hidden.getComponent<Recorder>(), &off);
  SceneObject& child = scene().createObject("child", &shown.transform());
  EXPECT_EQ(scene().findPath("shown/child"), &child);
  EXPECT_EQ(scene().findPath("shown/nobody"), nullptr);
  EXPECT_EQ(child.path(), "shown/child");
}

// Services that, in each phase, bring the next one into being (as a contact handler that starts
// the first tween does from inside the physics step). Their slots come in the order
// first, second, third of the table.
struct ThirdSystem : EngineSystem {
  static constexpr ServiceId kService = ServiceId::Spare3;
  int steps = 0;
  void physicsStep(Engine&, float) override { ++steps; }
};
struct SecondSystem : EngineSystem {
  static constexpr ServiceId kService = ServiceId::Spare2;
  void physicsStep(Engine& engine, float) override {
    // The check matters because this runs in each physics step, and installing into a taken slot
    // throws.
    if (!engine.findSystem<ThirdSystem>()) engine.install<ThirdSystem>();
  }
};
struct FirstSystem : EngineSystem {
  static constexpr ServiceId kService = ServiceId::Spare1;
  void physicsStep(Engine& engine, float) override {
    if (!engine.findSystem<SecondSystem>()) engine.install<SecondSystem>();
  }
};

TEST_F(LifecycleTest, AServiceInstalledWhileServicesRunJoinsInTheSamePassWhenItsSlotIsLater) {
  engine.install<FirstSystem>();
  // A frame of exactly one physics step. In that step the first service installs the second, the
  // second still gets its turn and installs the third, and the third steps once, hence the count
  // of 1 below.
  runFrames(1, engine.time().fixedDeltaTime);
  ASSERT_NE(engine.findSystem<ThirdSystem>(), nullptr);
  EXPECT_EQ(engine.findSystem<ThirdSystem>()->steps, 1);
}

// Records, per phase, which services ran and in what order.
template <ServiceId Slot>
struct OrderProbe : EngineSystem {
  static constexpr ServiceId kService = Slot;
  // Keeps a reference to the caller's list, which must outlive the last frame the probe runs in.
  explicit OrderProbe(std::vector<ServiceId>& log) : log_(log) {}
  void update(Engine&) override { log_.push_back(Slot); }
  std::vector<ServiceId>& log_;
};

TEST_F(LifecycleTest, ServicesRunInTheTablesOrderWhateverOrderTheyWereInstalledIn) {
  std::vector<ServiceId> ran;
  // Installed as 3, 1, 2 but expected to run as 1, 2, 3.
  engine.install<OrderProbe<ServiceId::Spare3>>(ran);
  engine.install<OrderProbe<ServiceId::Spare1>>(ran);
  engine.install<OrderProbe<ServiceId::Spare2>>(ran);
  runFrames(1);
  EXPECT_EQ(ran, (std::vector<ServiceId>{ServiceId::Spare1, ServiceId::Spare2, ServiceId::Spare3}));
}

TEST_F(LifecycleTest, AMissingServiceIsNamedAndASlotHoldsOne) {
  try {
    // system throws for an empty slot, while findSystem below returns null for the same one.
    engine.system<SecondSystem>();
    FAIL() << "a missing service was handed out";
  } catch (const MissingService& e) {
    EXPECT_STREQ(e.what(), "the spare 2 service is not installed");
  }
  EXPECT_EQ(engine.findSystem<SecondSystem>(), nullptr);
  engine.install<SecondSystem>();
  EXPECT_THROW(engine.install<SecondSystem>(), std::logic_error);
}

class Target : public Component {
  FERNWAY_COMPONENT(Target)
 public:
  float got = 0.0f;
  // Makes Take callable by this name; sendMessage finds it through the description.
  static void describe(Describer<Target>& d) { d.method("Take", &Target::Take); }
  void Take(float v) { got = v; }
};

TEST_F(LifecycleTest, SendMessageCallsDescribedMethodsByName) {
  SceneObject& object = scene().createObject("t");
  auto& t = object.addComponent<Target>();
  // Returns the number of methods called. The integer 2 is accepted for the float parameter and
  // arrives as 2.0.
  EXPECT_EQ(object.sendMessage("Take", Value(2)), 1);
  EXPECT_EQ(t.got, 2.0f);
  EXPECT_EQ(object.sendMessage("Missing"), 0);
  ExpectLog expect(engine, LogLevel::Error, "argument of the wrong type");
  // A string can't become a float, so the call is logged as an error and doesn't throw.
  object.sendMessage("Take", Value(std::string("nope")));
  EXPECT_EQ(engine.log().count(LogLevel::Error, "argument of the wrong type"), 1u);
}

}  // namespace
}  // namespace fernway::testing
