/*
 * Checks that keyframed clips drive an object's transform and that a timeline clock runs, pauses
 * and stays within its range. The fixture builds a one-second clip and an object with a player; a
 * test starts playback, advances engine time with runFor, then reads the pose or the clock.
 * Straight after play() the pose is read without running a frame, so play() itself has to apply
 * the first key.
 */
#include <gtest/gtest.h>

#include "platform/anim/clip_player.hpp"
#include "platform/anim/timeline_player.hpp"
#include "platform/core/scene_object.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

class ClipPlayerTest : public EngineFixture {
 protected:
  ClipPlayerTest() {
    // The scale keys are given last key first, so the curve has to order them by time. The clip
    // already exists here because member initializers run before the constructor body.
    grow->addCurve(ClipProperty::LocalScale, {{1.0f, Vec3(1.0f)}, {0.0f, Vec3(0.0f)}});
    grow->addCurve(ClipProperty::LocalPosition, {{0.0f, Vec3(0.0f)}, {0.5f, Vec3(0.0f, 2.0f, 0.0f)}});
    player = &scene().createObject("Plant").addComponent<ClipPlayer>();
  }
  Transform& plant() { return player->transform(); }

  AssetRef<AnimationClip> grow = std::make_shared<AnimationClip>("Grow");
  ClipPlayer* player = nullptr;
};

TEST_F(ClipPlayerTest, PlayingShowsTheFirstKeyAtOnceThenFollowsTheCurvesAndHoldsTheLast) {
  EXPECT_EQ(grow->length(), 1.0f);
  player->play(grow);
  EXPECT_EQ(plant().localScale(), Vec3(0.0f));
  runFor(0.25);
  EXPECT_NEAR(plant().localScale().x, 0.25f, 1e-5f);
  // A quarter second is halfway to the position key at 0.5 s: 0.25 / 0.5 * 2 = 1.
  EXPECT_NEAR(plant().localPosition().y, 1.0f, 1e-5f);
  runFor(1.0);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(plant().localScale(), Vec3(1.0f));
  EXPECT_EQ(plant().localPosition(), Vec3(0.0f, 2.0f, 0.0f));
}

TEST_F(ClipPlayerTest, ALoopingClipWrapsAndStopHoldsThePose) {
  grow->loop = true;
  player->play(grow);
  runFor(1.25);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->time(), 0.25f, 1e-5f);
  player->stop();
  runFor(0.5);
  EXPECT_NEAR(plant().localScale().x, 0.25f, 1e-5f);
}

TEST_F(ClipPlayerTest, KnownClipsPlayByNameAndWithoutAClipNothingPlays) {
  player->play();
  EXPECT_FALSE(player->isPlaying());
  player->clips = {grow};
  EXPECT_FALSE(player->play(std::string_view("Shrink")));
  EXPECT_TRUE(player->play(std::string_view("Grow")));
  EXPECT_TRUE(player->isPlaying());
}

TEST_F(ClipPlayerTest, ATimelineAdvancesWhilePlayingAndHoldsAtItsEnd) {
  TimelinePlayer& timeline = scene().createObject("Timeline").addComponent<TimelinePlayer>();
  timeline.duration = 1.0;
  EXPECT_TRUE(timeline.isPlaying());
  runFor(0.5);
  EXPECT_NEAR(timeline.time(), 0.5, 1e-9);
  timeline.pause();
  runFor(0.5);
  EXPECT_NEAR(timeline.time(), 0.5, 1e-9);
  timeline.play();
  // Half a second is left, so two seconds overrun the end and the clock is held at the duration.
  runFor(2.0);
  EXPECT_DOUBLE_EQ(timeline.time(), 1.0);
  timeline.setTime(-3.0);
  EXPECT_DOUBLE_EQ(timeline.time(), 0.0);
}

}  // namespace
}  // namespace fernway::testing
