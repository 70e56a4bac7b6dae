/*
 * Starts tweens on transforms and materials, lets the engine's frames carry them, and compares the
 * targets partway and at the end. Starting a tween leaves its target as it was; the change comes
 * with a later tween update, so each test runs time or frames before it reads. The global operator
 * new is replaced for the whole test program, which lets the last test step the tweens by hand and
 * compare allocation counts. Easing curves are tested apart from this, as plain functions of time.
 */
#include "platform/tween/tweens.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "platform/core/scene_object.hpp"
#include "testing/engine_fixture.hpp"

// Counts every allocation, so a test can show that stepping tweens allocates nothing. g++ takes
// the replaced delete's free() for a mismatch once both are inlined; they do match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Atomic because the replaced operator new serves every thread, and initialised with a constant so
// that allocations made during static initialisation can already count.
std::atomic<long> allocations{0};
}
// The default array and nothrow forms end up here too, so they are counted. A size of zero asks
// for one byte, since malloc(0) may return null and that would be taken for running out of memory.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Has to be free(), to match the malloc() above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace fernway {
namespace {

class TweensTest : public testing::EngineFixture {
 protected:
  Tweens& tweens = engine.install<Tweens>();
  SceneObject& cube = scene().createObject("Cube");
  // Taken from cube, so the order of these members matters.
  Transform& target = cube.transform();
};

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndNeverTurnsBack) {
  // The null pointer passes only the type Ease. Going through the described members means that a
  // curve is tested as soon as it is described.
  for (const auto& [name, value] : describeEnum(static_cast<const Ease*>(nullptr)).members) {
    const Ease curve = static_cast<Ease>(value);
    SCOPED_TRACE(name);
    EXPECT_FLOAT_EQ(ease(curve, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(ease(curve, 1.0f), 1.0f);
    float last = 0.0f;
    for (int i = 1; i <= 100; ++i) {
      const float v = ease(curve, static_cast<float>(i) / 100.0f);
      // The small allowance is for rounding where a curve is nearly flat.
      EXPECT_GE(v, last - 1e-6f);
      last = v;
    }
  }
  EXPECT_FLOAT_EQ(ease(kDefaultEase, 0.5f), 0.75f);  // the default eases out
  // Time beyond the end is clamped: 2.0 gives 1, not 2.
  EXPECT_FLOAT_EQ(ease(Ease::Linear, 2.0f), 1.0f);
}

TEST_F(TweensTest, MoveFollowsItsDurationDelayAndEasing) {
  // The delay comes before the duration, so the move ends at 0.25 + 1.0 = 1.25 s. At 0.75 s it has
  // run for 0.5 s, which puts x at half of 8.
  tweens.move(target, Vec3(8.0f, 0.0f, 0.0f), 1.0f, {.delay = 0.25f, .ease = Ease::Linear});
  runFor(0.25);
  EXPECT_EQ(target.position().x, 0.0f);  // still waiting for its delay
  runFor(0.5);
  EXPECT_FLOAT_EQ(target.position().x, 4.0f);
  runFor(0.5);
  EXPECT_EQ(target.position(), Vec3(8.0f, 0.0f, 0.0f));
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweensTest, DefaultEasingIsAheadOfLinearHalfway) {
  SceneObject& other = scene().createObject("Other");
  tweens.move(target, Vec3(1.0f, 0.0f, 0.0f), 1.0f);
  tweens.move(other.transform(), Vec3(1.0f, 0.0f, 0.0f), 1.0f, {.ease = Ease::Linear});
  runFor(0.5);
  EXPECT_FLOAT_EQ(target.position().x, 0.75f);
  EXPECT_FLOAT_EQ(other.transform().position().x, 0.5f);
}

// Makes a zero-duration move in a chosen hook and records where the cube is in the late frame.
class ZeroMover : public Component {
  FERNWAY_COMPONENT(ZeroMover)
 public:
  bool inFrame = true;
  bool done = false;
  // Neither the start (0) nor the goal (3), so a late frame that was never recorded stands out.
  float lateX = -1.0f;
  void onFrame() override {
    if (inFrame) fire();
  }
  void onLateFrame() override {
    if (!inFrame)
      fire();
    else
      lateX = transform().position().x;
  }

 private:
  // Moves once only; otherwise the hook would start a new tween on every frame.
  void fire() {
    if (done) return;
    done = true;
    engine().system<Tweens>().move(transform(), Vec3(3.0f, 0.0f, 0.0f), 0.0f);
  }
};

// Pins the order within a frame: frame hooks, then the tween update, then late-frame hooks. A zero
// duration does not mean at once; the target moves when the next update comes round.
TEST_F(TweensTest, ZeroDurationLandsOnTheNextTweenUpdate) {
  tweens.move(target, Vec3(2.0f, 0.0f, 0.0f), 0.0f);
  EXPECT_EQ(target.position().x, 0.0f);
  runFrames(1);
  EXPECT_EQ(target.position().x, 2.0f);

  // Made during the frame updates: landed before the late frame of that same frame.
  ZeroMover& early = scene().createObject("Early").addComponent<ZeroMover>();
  runFrames(1);
  EXPECT_EQ(early.lateX, 3.0f);

  // Made after the tweens have run: lands in the next frame.
  ZeroMover& late = scene().createObject("Late").addComponent<ZeroMover>();
  // Set before the object's first frame, or the move would be made in the frame hook. lateX stays
  // unwritten in this mode, so the test reads the transform instead.
  late.inFrame = false;
  runFrames(1);
  EXPECT_EQ(late.transform().position().x, 0.0f);
  runFrames(1);
  EXPECT_EQ(late.transform().position().x, 3.0f);
}

TEST_F(TweensTest, RotationGoesTheShortestWayRoundOnlyWhenAsked) {
  // From yaw 350 to 10 the short way is +20 through 360, halfway at 0; the plain way is -340,
  // halfway at 180.
  struct Case {
    bool shortest;
    float halfwayYaw;
  };
  for (const Case c : {Case{true, 0.0f}, Case{false, 180.0f}}) {
    SCOPED_TRACE(c.shortest ? "shortest" : "plain");
    // Each case starts from 350 again, as the one before it ended at 10.
    target.setEulerAngles(Vec3(0.0f, 350.0f, 0.0f));
    tweens.rotate(target, Vec3(0.0f, 10.0f, 0.0f), 1.0f, c.shortest, {.ease = Ease::Linear});
    runFor(0.5);
    // deltaAngle compares on the circle, where 359.99 and 0 are close; a plain subtraction would
    // see almost a full turn.
    EXPECT_NEAR(deltaAngle(target.eulerAngles().y, c.halfwayYaw), 0.0f, 1e-2f);
    runFor(0.5);
    EXPECT_NEAR(deltaAngle(target.eulerAngles().y, 10.0f), 0.0f, 1e-3f);
  }
}

TEST_F(TweensTest, LookAtWithAnAxisConstraintOnlyTurnsAboutThatAxis) {
  // The point is up and to the right: a free look-at pitches, a vertical-axis one only yaws.
  const Vec3 point(10.0f, 10.0f, 0.0f);
  SceneObject& free = scene().createObject("Free");
  tweens.lookAt(target, point, 0.5f, AxisConstraint::Y);
  tweens.lookAt(free.transform(), point, 0.5f);
  runFor(0.5);
  EXPECT_NEAR(target.eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_NEAR(deltaAngle(target.eulerAngles().x, 0.0f), 0.0f, 1e-3f);
  // The dot product of two unit vectors is 1 only when they point the same way, which checks the
  // aim without depending on how Euler angles are split.
  EXPECT_NEAR(glm::dot(free.transform().forward(), glm::normalize(point)), 1.0f, 1e-5f);
}

TEST_F(TweensTest, LookAtKeepsTheUpAxisNearTheGivenUp) {
  // The up vector is at right angles to the view direction here, so it can be matched exactly and
  // not just approached.
  tweens.lookAt(target, Vec3(0.0f, 0.0f, 5.0f), 0.0f, AxisConstraint::None, Vec3(1.0f, 0.0f, 0.0f));
  runFrames(1);
  EXPECT_NEAR(glm::dot(target.up(), Vec3(1.0f, 0.0f, 0.0f)), 1.0f, 1e-5f);
}

TEST_F(TweensTest, ColourTweenChangesTheNamedProperty) {
  auto material = std::make_shared<Material>(nullptr, "Leaf");
  material->setColor("_TintColor", Color(1.0f, 0.5f, 0.0f, 1.0f));
  tweens.color(material, "_TintColor", Color(0, 0, 0, 0), 1.0f, {.ease = Ease::Linear});
  runFor(0.5);
  // Halfway from (1, 0.5, 0, 1) to all zeros is (0.5, 0.25, 0, 0.5), so alpha is tweened along
  // with the colour.
  const Color half = material->getColor("_TintColor");
  EXPECT_FLOAT_EQ(half.r, 0.5f);
  EXPECT_FLOAT_EQ(half.g, 0.25f);
  EXPECT_FLOAT_EQ(half.a, 0.5f);
  EXPECT_FALSE(material->hasColor("_Color"));
  runFor(0.5);
  EXPECT_EQ(material->getColor("_TintColor"), Color(0, 0, 0, 0));
}

TEST_F(TweensTest, TweensDieWithTheirTarget) {
  tweens.move(target, Vec3(5.0f), 1.0f);
  auto material = std::make_shared<Material>();
  tweens.color(material, "_Color", Color::black(), 1.0f);
  runFrames(2);
  engine.destroy(cube);
  // Gives up the test's only pointer to the material. A tween holding a share of its own would
  // keep the material alive and stay active.
  material.reset();
  runFrames(2);
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweensTest, KillingATargetLeavesOtherTweensRunning) {
  SceneObject& other = scene().createObject("Other");
  tweens.move(target, Vec3(5.0f), 1.0f);
  tweens.rotate(target, Vec3(0.0f, 90.0f, 0.0f), 1.0f);
  const TweenId kept = tweens.move(other.transform(), Vec3(5.0f), 1.0f);
  runFrames(1);
  // Counts the tweens it ended: the move and the rotation. The target stays where they left it and
  // does not jump to the goal.
  EXPECT_EQ(tweens.kill(target), 2);
  const Vec3 stopped = target.position();
  runFor(1.0);
  EXPECT_EQ(target.position(), stopped);
  EXPECT_EQ(other.transform().position(), Vec3(5.0f));
  EXPECT_FALSE(tweens.isActive(kept));  // ended by itself
}

TEST_F(TweensTest, RefusesTargetsThatAreNotFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  testing::ExpectLog expect(engine, LogLevel::Error, "Tween refused");
  EXPECT_EQ(tweens.move(target, Vec3(nan), 1.0f), 0u);
  // A zero up vector is finite but gives no direction, so it is refused as well. Id 0 means that
  // no tween was made.
  EXPECT_EQ(tweens.lookAt(target, Vec3(1.0f), 1.0f, AxisConstraint::None, Vec3(0.0f)), 0u);
  EXPECT_EQ(engine.log().count(LogLevel::Error, "Tween refused"), 2u);
  // A duration or delay that is not a number counts as none.
  tweens.move(target, Vec3(1.0f), nan, {.delay = nan});
  runFrames(1);
  EXPECT_EQ(target.position(), Vec3(1.0f));
}

// Tweens on the same target do not replace one another: 20 rounds of 4 kinds leave 80 running.
TEST_F(TweensTest, SteppingRunningTweensAllocatesNothing) {
  auto material = std::make_shared<Material>();
  material->setColor("_Color", Color::white());
  for (int i = 0; i < 20; ++i) {
    tweens.move(target, Vec3(static_cast<float>(i)), 10.0f);
    tweens.rotate(target, Vec3(0.0f, static_cast<float>(i), 0.0f), 10.0f, true);
    tweens.lookAt(target, Vec3(1.0f, 2.0f, 3.0f), 10.0f, AxisConstraint::Y);
    tweens.color(material, "_Color", Color::black(), 10.0f);
  }
  // Lets the first updates pass before counting, so that only steady stepping is measured.
  runFrames(2);
  const long before = allocations.load();
  for (int i = 0; i < 100; ++i) {
    // Moves the clock and calls the update directly, keeping the rest of the frame's work out of
    // the count.
    engine.time().time += kDt;
    tweens.update(engine);
  }
  EXPECT_EQ(allocations.load() - before, 0);
  // Shows that the loop stepped live tweens; with none left, a count of zero allocations would
  // prove nothing.
  EXPECT_EQ(tweens.activeCount(), 80u);
}

}  // namespace
}  // namespace fernway
