/*
 * Tests how a component's work gets called: through an event with scene bindings and runtime
 * listeners, through a callback list, by delayed and repeating calls, and by the frame and physics
 * hooks. The event and scheduling fixtures each put one component in the engine's scene, and the
 * tests compare what was recorded with an expected order, count or frame time. The callback list
 * is tested without an engine. The last part lets a component use an unset reference again and
 * again and counts the error lines in the engine's log.
 */
#include <gmock/gmock.h>

#include "platform/core/event.hpp"
#include "platform/core/scene_object.hpp"
#include "testing/case_name.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

using ::testing::ElementsAre;

class Listener : public Component {
  FERNWAY_COMPONENT(Listener)

 public:
  std::vector<std::string> heard;
  Event<float> changed;

  // Bindings find Ping and Set by these names, so a name changed here must also change in the
  // findMethod calls.
  static void describe(Describer<Listener>& d) {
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

// The runtime listener is added first yet heard last, which shows that the kind of registration
// decides before the order of adding. Among the bindings the order of adding holds.
TEST_F(EventTest, SceneBindingsRunFirstThenRuntimeListenersInOrder) {
  Event<float> event;
  event.addListener([&](float v) { listener.heard.push_back(fmt::format("runtime {}", v)); });
  event.addBinding({Ref<Component>(listener), type.findMethod("Set"), Value(3.0f)});  // fixed argument
  // An empty Value passes on the argument given to invoke, here 1.5, whereas the binding before it
  // hears 3 whatever is raised.
  event.addBinding({Ref<Component>(listener), type.findMethod("Set"), Value()});      // the event's own
  event.addBinding({Ref<Component>(listener), type.findMethod("Ping"), Value()});
  event.invoke(1.5f);
  EXPECT_THAT(listener.heard, ElementsAre("set 3", "set 1.5", "ping", "runtime 1.5"));
}

TEST_F(EventTest, ABindingToADestroyedTargetIsSkipped) {
  Event<> event;
  event.addBinding({Ref<Component>(listener), type.findMethod("Ping"), Value()});
  engine.destroy(listener.object());
  runFrames(1);
  EXPECT_NO_THROW(event.invoke());
}

// The exception still reaches the caller of invoke, but only after the second listener has run.
TEST_F(EventTest, AThrowingListenerDoesNotStopTheOthers) {
  Event<> event;
  int ran = 0;
  event.addListener([] { throw std::runtime_error("listener failed"); });
  event.addListener([&] { ++ran; });
  EXPECT_THROW(event.invoke(), std::runtime_error);
  EXPECT_EQ(ran, 1);
}

struct Subscriber {
  Callbacks<int>* list = nullptr;
  std::vector<int> got;
  // Unsubscribes itself while the list is being raised, so a subscriber hears one value and no
  // more.
  void onGrab(int v) {
    got.push_back(v);
    list->unsubscribe(this, &Subscriber::onGrab);
  }
  void onDrop(int v) { got.push_back(-v); }
};

// The first raise gives 5 to both; a then leaves the list, so the second raise reaches b alone.
// The minus sign in onDrop tells the two handlers' values apart.
TEST(CallbacksTest, ARaiseCallsWhatWasRegisteredWhenItBeganAndMayUnsubscribe) {
  Callbacks<int> list;
  Subscriber a{&list, {}}, b{&list, {}};
  list.subscribe(&a, &Subscriber::onGrab);
  list.subscribe(&a, &Subscriber::onGrab);  // once only
  list.subscribe(&b, &Subscriber::onDrop);
  EXPECT_EQ(list.size(), 2u);
  list.raise(5);
  list.raise(6);
  EXPECT_THAT(a.got, ElementsAre(5));
  EXPECT_THAT(b.got, ElementsAre(-5, -6));
  EXPECT_FALSE(list.isSubscribed(&a, &Subscriber::onGrab));
  EXPECT_TRUE(list.isSubscribed(&b, &Subscriber::onDrop));
}

struct Remover {
  Callbacks<>* list = nullptr;
  Remover* victim = nullptr;
  int calls = 0;
  // Changes the list in both directions during a raise: it takes the victim out, if there is one,
  // and puts its own late handler in. On later raises both requests are repeats and must do no
  // harm.
  void run() {
    ++calls;
    if (victim) list->unsubscribe(victim, &Remover::run);
    list->subscribe(this, &Remover::late);  // waits for the next raise
  }
  int lateCalls = 0;
  void late() { ++lateCalls; }
};

// In the first raise a removes b, yet b still runs, and a's late handler waits. In the second, a
// runs again and its late handler runs for the first time, while b's count stays at 1.
TEST(CallbacksTest, OneUnsubscribedByAnotherDuringARaiseIsStillCalledInIt) {
  Callbacks<> list;
  Remover a{&list}, b{&list};
  a.victim = &b;
  list.subscribe(&a, &Remover::run);
  list.subscribe(&b, &Remover::run);
  list.raise();
  EXPECT_EQ(b.calls, 1);  // registered when the raise began
  EXPECT_EQ(a.lateCalls, 0);
  EXPECT_FALSE(list.isSubscribed(&b, &Remover::run));
  list.raise();
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(a.lateCalls, 1);
}

class Scheduler : public Component {
  FERNWAY_COMPONENT(Scheduler)
};

class ScheduleTest : public EngineFixture {
 protected:
  Scheduler& owner = scene().createObject("owner").addComponent<Scheduler>();
  std::vector<double> ranAt;
  // Notes the engine's time when the call runs, which is the time of the frame and not the moment
  // the call was due.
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

// The first number is the delay before the first run, the second the gap between runs: 0.25, then
// 0.75 and 1.25. The next would be due at 1.75, past the 1.3 seconds run.
TEST_F(ScheduleTest, RepeatingRunsAtItsInterval) {
  owner.scheduleRepeating("Tick", 0.25f, 0.5f, [this] { record(); });
  runFor(1.3);
  EXPECT_THAT(ranAt, ElementsAre(0.25, 0.75, 1.25));
}

// A repeating call keeps to its period whatever the frame rate: one whose period is shorter than
// a frame runs as often as the period fits into it. Times are exact in binary.
struct RepeatCase {
  const char* name;
  float period;
  float frame;
  int frames;
  // Whole periods that fit into the time of the last frame, the first frame being at 0. For a
  // period of 3/64 s the last frame is at 124/64 s, and 124 / 3 rounds down to 41.
  std::size_t runs;
};

// GoogleTest finds this overload by the parameter's type and prints the case name in its messages.
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class RepeatingTest : public ScheduleTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatingTest, RunsOnceForEachPeriodThatHasPassed) {
  const RepeatCase& c = GetParam();
  // The delay equals the period, so run i is due at (i + 1) periods, which the loop below relies
  // on.
  owner.scheduleRepeating("Tick", c.period, c.period, [this] { record(); });
  runFrames(c.frames, c.frame);
  EXPECT_EQ(ranAt.size(), c.runs);
  for (std::size_t i = 0; i < ranAt.size(); ++i) {
    // A run happens in the first frame at or after its due time. With a period of 0.046875 and
    // frames of 0.0625, run 1 is due at 0.09375 and happens at 0.125, less than a frame late.
    const double due = static_cast<double>(c.period) * static_cast<double>(i + 1);
    ASSERT_GE(ranAt[i], due) << "run " << i << " came early";
    ASSERT_LT(ranAt[i], due + c.frame) << "run " << i << " came more than a frame late";
  }
}

// 32 frames of 1/16 s: the last frame runs at 31/16 s.
INSTANTIATE_TEST_SUITE_P(Periods, RepeatingTest,
                         ::testing::Values(RepeatCase{"four frames", 0.25f, 0.0625f, 32, 7},
                                           RepeatCase{"one frame", 0.0625f, 0.0625f, 32, 31},
                                           RepeatCase{"two thirds of a frame", 0.046875f, 0.0625f, 32, 41},
                                           RepeatCase{"half a frame", 0.03125f, 0.0625f, 32, 62},
                                           RepeatCase{"a quarter of a frame", 0.015625f, 0.0625f, 32, 124}),
                         byName);

TEST_F(ScheduleTest, ARepeatingCallWithoutAPeriodRunsOnceAFrame) {
  owner.scheduleRepeating("Tick", 0.0f, 0.0f, [this] { record(); });
  runFrames(10);
  EXPECT_EQ(ranAt.size(), 10u);
}

// Adding 1e-30 to a time such as 0.1 leaves a double unchanged, so catching up period by period
// would never end. The bounds ask for more than one run a frame on average, but at most 1000.
TEST_F(ScheduleTest, APeriodFarShorterThanAFrameCannotStallIt) {
  int runs = 0;
  owner.scheduleRepeating("Tick", 0.0f, 1e-30f, [&runs] { ++runs; });
  runFrames(3, 0.1f);
  EXPECT_GT(runs, 3);
  EXPECT_LE(runs, 3 * 1000);
}

// A is cancelled before it is due, so the single run is B's. C is pending when its owner is
// destroyed and must not add a second.
TEST_F(ScheduleTest, CancelledByNameAndKeptWhileDisabledButNotWhenDestroyed) {
  owner.schedule("A", 0.1f, [this] { record(); });
  owner.schedule("B", 0.1f, [this] { record(); });
  owner.cancelScheduled("A");
  owner.setEnabled(false);
  runFor(0.5);
  EXPECT_EQ(ranAt.size(), 1u);  // B ran although its owner is disabled
  owner.schedule("C", 0.1f, [this] { record(); });
  engine.destroy(owner.object());
  runFor(0.5);
  EXPECT_EQ(ranAt.size(), 1u);
}

// The exception must not leave runFrames, and the second frame shows that the failed call isn't
// tried again.
TEST_F(ScheduleTest, AThrowingCallIsLogged) {
  ExpectLog expect(engine, LogLevel::Error, "scheduled call failed");
  owner.schedule("Boom", 0.0f, [] { throw std::runtime_error("scheduled call failed"); });
  runFrames(2);
  EXPECT_EQ(engine.log().count(LogLevel::Error, "scheduled call failed"), 1u);
}

// A component whose required reference was never set, using it in one of the ways a component
// runs again and again.
class Needy : public Component {
  FERNWAY_COMPONENT(Needy)

 public:
  enum class Way { EachFrame, EachPhysicsStep, RepeatingCall, Sequence, Binding, Message };
  Way way = Way::EachFrame;
  Ref<SceneObject> target;
  Event<> poke;

  static void describe(Describer<Needy>& d) { d.method("Use", &Needy::Use); }
  // Follows the reference that no test sets, which is what produces the error. The other methods
  // only choose the route that leads here.
  void Use() { (void)target->name(); }
  void onStart() override {
    // With no delay and no period this runs once a frame, as often as the per-frame ways.
    if (way == Way::RepeatingCall) scheduleRepeating("Use", 0.0f, 0.0f, [this] { Use(); });
    if (way == Way::Binding) poke.addBinding({Ref<Component>(*this), typeInfoOf<Needy>().findMethod("Use"), Value()});
  }
  void onFrame() override {
    if (way == Way::EachFrame) Use();
    if (way == Way::Sequence) startSequence(UseOnce());
    if (way == Way::Binding) poke.invoke();
    if (way == Way::Message) object().sendMessage("Use");
  }
  void onPhysicsStep() override {
    if (way == Way::EachPhysicsStep) Use();
  }
  // The co_return makes this a coroutine, so the missing reference is met inside a sequence, and a
  // new one is started each frame.
  Sequence UseOnce() {
    Use();
    co_return;
  }
};

struct MissingCase {
  const char* name;
  Needy::Way way;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingReferenceTest : public EngineFixture, public ::testing::WithParamInterface<MissingCase> {};

// Thirty frames give each component many chances to fail, yet one line each is expected. The
// counts also check that the lines name the component type and that the object called second
// appears in just one. The way is set after addComponent returns, so onStart must run later than
// that to see it.
TEST_P(MissingReferenceTest, IsReportedOnceByEachComponent) {
  ExpectLog expect(engine, LogLevel::Error, "The SceneObject reference is missing");
  for (const char* name : {"first", "second"}) scene().createObject(name).addComponent<Needy>().way = GetParam().way;
  runFrames(30);
  EXPECT_EQ(engine.log().count(LogLevel::Error, "The SceneObject reference is missing"), 2u);
  EXPECT_EQ(engine.log().count(LogLevel::Error, "Needy"), 2u) << "each names the component that met it";
  EXPECT_EQ(engine.log().count(LogLevel::Error, "'second'"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, MissingReferenceTest,
                         ::testing::Values(MissingCase{"each frame", Needy::Way::EachFrame},
                                           MissingCase{"each physics step", Needy::Way::EachPhysicsStep},
                                           MissingCase{"a repeating call", Needy::Way::RepeatingCall},
                                           MissingCase{"a sequence started each frame", Needy::Way::Sequence},
                                           MissingCase{"a bound method", Needy::Way::Binding},
                                           MissingCase{"a message", Needy::Way::Message}),
                         byName);

}  // namespace
}  // namespace fernway::testing
