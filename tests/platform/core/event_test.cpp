/*
 * Tests three ways of calling code later: events, callback lists and timed calls on components. An
 * event runs its bindings, which name a target component and a described method, before the
 * listeners added at run time. A callback list works from what was registered when the raise
 * began, so changes made by a callback count from the next raise. Scheduled calls belong to a
 * component, are cancelled by name and end when their owner's object is destroyed.
 */
#include <gmock/gmock.h>

#include "platform/core/event.hpp"
#include "platform/core/scene_object.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

using ::testing::ElementsAre;

class Listener : public Component {
  FERNWAY_COMPONENT(Listener)

 public:
  std::vector<std::string> heard;
  Event<float> changed;

  static void describe(Describer<Listener>& d) {
    // These names are what findMethod and the bindings below look up, so renaming one here breaks
    // the tests that use it.
    d.field("changed", &Listener::changed).method("Ping", &Listener::Ping).method("Set", &Listener::Set);
  }
  void Ping() { heard.push_back("ping"); }
  void Set(float v) { heard.push_back(fmt::format("set {}", v)); }
};

class EventTest : public EngineFixture {
 protected:
  Listener& listener = scene().createObject("listener").addComponent<Listener>();
  const TypeInfo& type = typeInfoOf<Listener>();
};

TEST_F(EventTest, SceneBindingsRunFirstThenRuntimeListenersInOrder) {
  Event<float> event;
  // Added before the bindings yet expected last, which shows that the kind of listener decides the
  // order and not the time of adding.
  event.addListener([&](float v) { listener.heard.push_back(fmt::format("runtime {}", v)); });
  event.addBinding({Ref<Component>(listener), type.findMethod("Set"), Value(3.0f)});  // fixed argument
  // An empty Value passes on what invoke was given, here 1.5, while the binding above keeps
  // sending 3.
  event.addBinding({Ref<Component>(listener), type.findMethod("Set"), Value()});      // the event's own
  event.addBinding({Ref<Component>(listener), type.findMethod("Ping"), Value()});
  event.invoke(1.5f);
  EXPECT_THAT(listener.heard, ElementsAre("set 3", "set 1.5", "ping", "runtime 1.5"));
}

TEST_F(EventTest, ABindingToADestroyedTargetIsSkipped) {
  Event<> event;
  event.addBinding({Ref<Component>(listener), type.findMethod("Ping"), Value()});
  engine.destroy(listener.object());
  // Destruction completes at the end of a frame, so one must run before the binding's reference is
  // empty.
  runFrames(1);
  EXPECT_NO_THROW(event.invoke());
}

TEST_F(EventTest, AThrowingListenerDoesNotStopTheOthers) {
  Event<> event;
  int ran = 0;
  event.addListener([] { throw std::runtime_error("listener failed"); });
  event.addListener([&] { ++ran; });
  // The exception still reaches the caller, but only after the second listener has run, as the
  // count below shows.
  EXPECT_THROW(event.invoke(), std::runtime_error);
  EXPECT_EQ(ran, 1);
}

struct Subscriber {
  Callbacks<int>* list = nullptr;
  std::vector<int> got;
  void onGrab(int v) {
    got.push_back(v);
    // Removes itself from the list while that list is being raised, so a second raise must not
    // reach it.
    list->unsubscribe(this, &Subscriber::onGrab);
  }
  void onDrop(int v) { got.push_back(-v); }
};

TEST(CallbacksTest, ARaiseCallsWhatWasRegisteredWhenItBeganAndMayUnsubscribe) {
  Callbacks<int> list;
  Subscriber a{&list, {}}, b{&list, {}};
  list.subscribe(&a, &Subscriber::onGrab);
  list.subscribe(&a, &Subscriber::onGrab);  // once only
  list.subscribe(&b, &Subscriber::onDrop);
  EXPECT_EQ(list.size(), 2u);
  list.raise(5);
  list.raise(6);
  // The duplicate subscription adds no second 5, and the 6 is missing because onGrab removed
  // itself during the first raise.
  EXPECT_THAT(a.got, ElementsAre(5));
  EXPECT_THAT(b.got, ElementsAre(-5, -6));
  EXPECT_FALSE(list.isSubscribed(&a, &Subscriber::onGrab));
  EXPECT_TRUE(list.isSubscribed(&b, &Subscriber::onDrop));
}

struct Remover {
  Callbacks<>* list = nullptr;
  Remover* victim = nullptr;
  int calls = 0;
  void run() {
    ++calls;
    if (victim) list->unsubscribe(victim, &Remover::run);
    // Runs on both raises for the first remover, so the second subscription is a duplicate and
    // must not add another call.
    list->subscribe(this, &Remover::late);  // waits for the next raise
  }
  int lateCalls = 0;
  void late() { ++lateCalls; }
};

TEST(CallbacksTest, OneUnsubscribedByAnotherDuringARaiseIsStillCalledInIt) {
  Callbacks<> list;
  // The victim is left null in b, so only a removes anyone.
  Remover a{&list}, b{&list};
  a.victim = &b;
  list.subscribe(&a, &Remover::run);
  list.subscribe(&b, &Remover::run);
  list.raise();
  EXPECT_EQ(b.calls, 1);  // registered when the raise began
  EXPECT_EQ(a.lateCalls, 0);
  EXPECT_FALSE(list.isSubscribed(&b, &Remover::run));
  // Here a tries to remove b again although b's run is already gone, which must do no harm.
  list.raise();
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(b.calls, 1);
  // Registered during the first raise and called in the second, hence one call after two raises.
  EXPECT_EQ(a.lateCalls, 1);
}

class Scheduler : public Component {
  FERNWAY_COMPONENT(Scheduler)
};

class ScheduleTest : public EngineFixture {
 protected:
  Scheduler& owner = scene().createObject("owner").addComponent<Scheduler>();
  std::vector<double> ranAt;
  void record() { ranAt.push_back(engine.time().time); }
};

TEST_F(ScheduleTest, OneShotRunsOnceWhenDue) {
  owner.schedule("Spawn", 0.5f, [this] { record(); });
  EXPECT_TRUE(owner.isScheduled("Spawn"));
  runFor(2.0);
  ASSERT_EQ(ranAt.size(), 1u);
  EXPECT_DOUBLE_EQ(ranAt[0], 0.5);
  EXPECT_FALSE(owner.isScheduled("Spawn"));
}

TEST_F(ScheduleTest, RepeatingRunsAtItsInterval) {
  owner.scheduleRepeating("Tick", 0.25f, 0.5f, [this] { record(); });
  runFor(1.3);
  // The first call comes after the 0.25 delay and the others 0.5 apart; the next would be due at
  // 1.75, past the 1.3 seconds run.
  EXPECT_THAT(ranAt, ElementsAre(0.25, 0.75, 1.25));
}

TEST_F(ScheduleTest, CancelledByNameAndKeptWhileDisabledButNotWhenDestroyed) {
  owner.schedule("A", 0.1f, [this] { record(); });
  owner.schedule("B", 0.1f, [this] { record(); });
  owner.cancelScheduled("A");
  owner.setEnabled(false);
  runFor(0.5);
  EXPECT_EQ(ranAt.size(), 1u);  // B ran although its owner is disabled
  owner.schedule("C", 0.1f, [this] { record(); });
  // C is still waiting at this point, so the count staying at 1 shows that it was dropped with its
  // owner.
  engine.destroy(owner.object());
  runFor(0.5);
  EXPECT_EQ(ranAt.size(), 1u);
}

TEST_F(ScheduleTest, AThrowingCallIsLogged) {
  // The fixture fails a test on an undeclared error, so the expected one is declared before the
  // frames that log it.
  ExpectLog expect(engine, LogLevel::Error, "scheduled call failed");
  owner.schedule("Boom", 0.0f, [] { throw std::runtime_error("scheduled call failed"); });
  // The second frame shows that a one-shot call that threw is not tried again.
  runFrames(2);
  EXPECT_EQ(engine.log().count(LogLevel::Error, "scheduled call failed"), 1u);
}

}  // namespace
}  // namespace fernway::testing
