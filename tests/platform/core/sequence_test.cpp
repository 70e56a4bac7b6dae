/*
 * Checks when coroutine sequences resume and when they end, by running scripted ones on a
 * component and comparing the steps they noted. The fixture owns the list of steps and hands the
 * component a pointer to it before the test body runs. A test starts a sequence, advances by
 * frames or by game time, and then reads the list; the tests about ending also read the engine's
 * count of running sequences.
 */
#include <gmock/gmock.h>

#include "platform/core/scene_object.hpp"
#include "testing/case_name.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

// Runs small scripted sequences and notes the game time and frame of each step.
class Stepper : public Component {
  FERNWAY_COMPONENT(Stepper)

 public:
  struct Step {
    std::string what;
    double time;
    std::uint64_t frame;
  };
  // Kept by the test, so it outlives a destroyed stepper.
  std::vector<Step>* steps = nullptr;

  // Needs steps to be set, so no sequence may start before SetUp has run.
  void note(std::string what) { steps->push_back({std::move(what), engine().time().time, engine().time().frameCount}); }

  Sequence waits(float seconds) {
    note("begin");
    co_await waitSeconds(seconds);
    note("after wait");
  }
  Sequence frames() {
    note("begin");
    co_await nextFrame();
    note("next frame");
    co_await endOfFrame();
    note("end of frame");
    // Awaited when the sequence is already at the end of a frame, so it waits for the end of the
    // following one; the test finds this step one frame after the last.
    co_await endOfFrame();
    note("end of next frame");
  }
  Sequence failing() {
    note("begin");
    co_await nextFrame();
    throw std::runtime_error("sequence failed on purpose");
  }
  Sequence forever() {
    for (;;) co_await nextFrame();
  }
  Sequence disablesItself() {
    note("begin");
    co_await nextFrame();
    // The sequence switches off its own owner while it is running. The next co_await is then a
    // wait it must not come back from, which keeps the last note out of the list.
    setEnabled(false);
    co_await nextFrame();
    note("never");
  }
};

class SequenceTest : public EngineFixture {
 protected:
  // Members are initialised in this order, and the component is added to the object, so the object
  // has to stay first.
  SceneObject& object = scene().createObject("stepper");
  Stepper& stepper = object.addComponent<Stepper>();
  std::vector<Stepper::Step> steps;

  void SetUp() override { stepper.steps = &steps; }

  std::vector<std::string> whats() const {
    std::vector<std::string> out;
    for (const auto& s : steps) out.push_back(s.what);
    return out;
  }
};

TEST_F(SequenceTest, FirstSegmentRunsInsideTheStartingCall) {
  // No frame is run here, so the one step can only come from the starting call.
  stepper.startSequence(stepper.waits(1.0f));
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].what, "begin");
}

TEST_F(SequenceTest, WaitSecondsResumesInTheFirstFrameThatReachesTheTime) {
  // Moves the clock away from zero first, so a wait counted from time zero instead of from the
  // start would fail below.
  runFrames(3);
  stepper.startSequence(stepper.waits(0.5f));
  runFor(1.0);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_DOUBLE_EQ(steps[1].time - steps[0].time, 0.5);
}

TEST_F(SequenceTest, WaitOfZeroResumesOnTheNextFrame) {
  runFrames(1);
  stepper.startSequence(stepper.waits(0.0f));
  runFrames(1);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].frame, steps[0].frame);  // started between frames: the coming one
  runFrames(1);
  EXPECT_EQ(steps.size(), 2u);
}

TEST_F(SequenceTest, NextFrameAndEndOfFrame) {
  stepper.startSequence(stepper.frames());
  runFrames(1);
  EXPECT_THAT(whats(), ::testing::ElementsAre("begin", "next frame", "end of frame"));
  EXPECT_EQ(steps[1].frame, steps[2].frame);
  runFrames(1);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[3].frame, steps[2].frame + 1);
}

TEST_F(SequenceTest, ThrowingSequenceIsLoggedAndEnds) {
  ExpectLog expect(engine, LogLevel::Error, "sequence failed on purpose");
  stepper.startSequence(stepper.failing());
  // The throw comes after the first wait, so it happens inside a frame and not in startSequence.
  // The second frame would show a repeated failure as a second log entry.
  runFrames(2);
  EXPECT_EQ(engine.log().count(LogLevel::Error, "sequence failed on purpose"), 1u);
  EXPECT_EQ(engine.runningSequences(), 0u);
}

// One way in which an owner stops carrying its sequences. act is a plain function pointer, so the
// lambdas cannot capture and get what they need as arguments.
struct LapseCase {
  const char* name;
  void (*act)(Engine&, SceneObject&, Stepper&);
};

class SequenceLapseTest : public SequenceTest, public ::testing::WithParamInterface<LapseCase> {};

TEST_P(SequenceLapseTest, SequenceLapsesWithItsOwner) {
  stepper.startSequence(stepper.waits(0.25f));
  runFrames(1);
  GetParam().act(engine, object, stepper);
  // Four times the wait, so a surviving sequence would have noted its second step by now. From
  // here on only the steps and the engine are read, because the last case has destroyed the
  // object.
  runFor(1.0);
  EXPECT_THAT(whats(), ::testing::ElementsAre("begin"));
  EXPECT_EQ(engine.runningSequences(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, SequenceLapseTest,
    ::testing::Values(LapseCase{"disabled", [](Engine&, SceneObject&, Stepper& s) { s.setEnabled(false); }},
                      LapseCase{"deactivated", [](Engine&, SceneObject& o, Stepper&) { o.setActive(false); }},
                      LapseCase{"destroyed", [](Engine& e, SceneObject& o, Stepper&) { e.destroy(o); }}),
    byName);

TEST_F(SequenceTest, ReEnablingDoesNotRevive) {
  stepper.startSequence(stepper.waits(0.25f));
  // No frame runs between switching off and on again, so a check made once per frame would see an
  // enabled component and miss the gap.
  stepper.setEnabled(false);
  stepper.setEnabled(true);
  runFor(1.0);
  EXPECT_THAT(whats(), ::testing::ElementsAre("begin"));
}

TEST_F(SequenceTest, ASequenceMayDisableItsOwnComponent) {
  stepper.startSequence(stepper.disablesItself());
  runFrames(3);
  EXPECT_THAT(whats(), ::testing::ElementsAre("begin"));
  EXPECT_EQ(engine.runningSequences(), 0u);
}

TEST_F(SequenceTest, AnInactiveComponentCannotStartOne) {
  object.setActive(false);
  stepper.startSequence(stepper.waits(0.1f));
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(engine.log().count(LogLevel::Warning, "cannot start"), 1u);
}

TEST_F(SequenceTest, ManyWaitingSequencesDoNotDisturbEachOther) {
  for (int i = 0; i < 100; ++i) stepper.startSequence(stepper.forever());
  stepper.startSequence(stepper.waits(0.5f));
  // Only the waiting sequence writes notes, so the two steps are its own. It is over after 0.5 s,
  // which leaves the 100 endless ones in the count.
  runFor(0.6);
  EXPECT_EQ(steps.size(), 2u);
  EXPECT_EQ(engine.runningSequences(), 100u);
}

}  // namespace
}  // namespace fernway::testing
