/*
 * Checks that a preference store which refuses a commit puts one short-lived notice into the
 * scene, and that a different fault after a recovery puts up another. The fixture shares `problem`
 * with the store by reference, so a test changes what the next commit returns by assigning or
 * resetting it. Each step sets a preference or the fault, runs frames, then reads the scene's root
 * objects and the log.
 */
#include <gmock/gmock.h>

#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/services/preferences.hpp"
#include "platform/ui/canvas.hpp"
#include "shell/store_notice.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

// A store that refuses every commit with one fault until told otherwise.
class RefusingStore : public PreferenceStore {
 public:
  explicit RefusingStore(std::optional<StoreProblem>& problem) : problem_(problem) {}
  StoreRead load() override { return {}; }
  std::optional<StoreProblem> commit(const std::vector<PreferenceChange>&) override { return problem_; }

 private:
  std::optional<StoreProblem>& problem_;
};

class StoreNoticeTest : public EngineFixture {
 protected:
  // Declared before `preferences`: members are built in this order, and the store binds to this
  // one there.
  std::optional<StoreProblem> problem{StoreProblem{StoreFault::Full, "'preferences.db': database or disk is full"}};
  Preferences& preferences = engine.install<Preferences>(std::make_unique<RefusingStore>(problem));

  StoreNoticeTest() { engine.install<StoreNotice>(); }
  // Collects each matching root, so a second notice on screen would add an entry and fail
  // ElementsAre.
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    for (SceneObject* o : scene().roots()) {
      if (o->name() != StoreNotice::kObjectName) continue;
      if (const Text* text = o->getComponentInChildren<Text>()) out.push_back(text->text);
    }
    return out;
  }
};

TEST_F(StoreNoticeTest, AStoreThatCannotBeWrittenIsShownOnceInTheWordsOfItsFault) {
  ExpectLog logged(engine, LogLevel::Error, "The preferences cannot be saved: the disk is full");
  preferences.setFloat("music-volume", 0.5f);
  runFrames(2);
  EXPECT_THAT(notices(), ::testing::ElementsAre("settings cannot be saved: the disk is full"));
  preferences.setFloat("music-volume", 0.6f);
  runFor(StoreNotice::kShowSeconds + 0.1);
  EXPECT_TRUE(notices().empty()) << "shown once, for a few seconds";
  EXPECT_EQ(logged.matched(), 1u);

  // Saved again, then another fault: that one is said too.
  problem.reset();
  // No preference is set here: one frame with the fault gone is enough for problem() to clear.
  runFrames(1);
  EXPECT_FALSE(preferences.problem());
  problem = StoreProblem{StoreFault::Locked, "'preferences.db': database is locked"};
  // Must exist before the change is set: LogCheck judges an error as it is logged, so a later
  // ExpectLog could not cover it.
  ExpectLog locked(engine, LogLevel::Error, "another program is using the settings file");
  preferences.setInt("vis", 1);
  runFrames(2);
  EXPECT_THAT(notices(),
              ::testing::ElementsAre("settings cannot be saved: another program is using the settings file"));
}

}  // namespace
}  // namespace fernway::testing
