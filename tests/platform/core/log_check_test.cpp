/*
 * Tests the log check that makes a test fail when the engine logs an error nobody declared. A
 * throwing component supplies the errors, and ExpectLog declares one by level and text for as long
 * as it is in scope. The failures this provokes are intercepted, so they can be examined without
 * failing the test itself.
 */
#include <stdexcept>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/core/result.hpp"
#include "platform/core/scene_object.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class Thrower : public Component {
  FERNWAY_COMPONENT(Thrower)

 public:
  static void describe(Describer<Thrower>&) {}
  void onFrame() override { throw std::runtime_error("thrown on purpose"); }
};

class LogCheckTest : public EngineFixture {
 protected:
  void addThrower() { scene().createObject("thrower").addComponent<Thrower>(); }
};

TEST_F(LogCheckTest, AThrowingHookFailsATestThatDidNotExpectIt) {
  addThrower();
  // The macro swallows the one failure it expects, and would fail the test if there were none.
  EXPECT_NONFATAL_FAILURE(runFrames(1), "unexpected error logged: thrown on purpose (Thrower.onFrame on 'thrower')");
  EXPECT_FALSE(logCheck.verdict());
  EXPECT_EQ(logCheck.unexpected().size(), 1u);
}

TEST_F(LogCheckTest, ADeclaredErrorPassesOnlyWhileItsDeclarationIsInScope) {
  addThrower();
  {
    ExpectLog expect(engine, LogLevel::Error, "thrown on purpose");
    runFrames(2);
    // Two frames give two matches: the component is still called after it has thrown.
    EXPECT_EQ(expect.matched(), 2u);
  }
  EXPECT_TRUE(logCheck.verdict());
  // The declaration ended with the block above, so the same error is unexpected again.
  EXPECT_NONFATAL_FAILURE(runFrames(1), "unexpected error logged: thrown on purpose");
}

// The failures that `run` reports, instead of failing this test with them.
template <class F>
std::vector<std::string> failuresOf(F run) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter capture(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    run();
  }
  std::vector<std::string> out;
  for (int i = 0; i < results.size(); ++i) out.push_back(results.GetTestPartResult(i).message());
  return out;
}

TEST_F(LogCheckTest, ADeclarationCoversOnlyItsLevelAndText) {
  addThrower();
  // The frame's error comes first. The declarations then fail as they go out of scope, in reverse
  // order: otherText before asWarning.
  EXPECT_THAT(failuresOf([&] {
                ExpectLog asWarning(engine, LogLevel::Warning, "thrown on purpose");
                ExpectLog otherText(engine, LogLevel::Error, "something else");
                runFrames(1);
              }),
              ElementsAre(HasSubstr("unexpected error logged: thrown on purpose"),
                          HasSubstr("expected a logged error containing \"something else\""),
                          HasSubstr("expected a logged warning containing \"thrown on purpose\"")));
}

TEST_F(LogCheckTest, AnExpectedErrorThatIsNeverLoggedFails) {
  // The failure comes from the end of the declaration's scope, so the whole scope must lie inside
  // the macro.
  EXPECT_NONFATAL_FAILURE({ ExpectLog expect(engine, LogLevel::Error, "never logged"); },
                          "expected a logged error containing \"never logged\"");
}

TEST_F(LogCheckTest, WarningsNeedNoDeclaration) {
  engine.log().warning("a designer mistake");
  EXPECT_TRUE(logCheck.verdict());
}

#ifndef NDEBUG
TEST(AssertTest, TheValueOfAFailedResultIsAProgrammingError) {
  const Result<int> failed = Failure{"no value"};
  // Runs in a child process, so the abort does not end the test run. The pattern is a regular
  // expression, hence the escaped parentheses.
  EXPECT_DEATH(static_cast<void>(failed.value()), "assertion failed: ok\\(\\)");
}
#endif

}  // namespace
}  // namespace fernway::testing
