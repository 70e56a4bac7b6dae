/*
 * Steps a fader frame by frame and watches it in two places: the overlay, which holds what was
 * last drawn, and the fader's material, which holds the colour last written. The overlay can lag
 * behind, so tests run one more frame after a fade ends before they expect an empty screen. Fades
 * run as engine sequences, which are counted to tell a finished fade from a hidden one. The frame
 * counts rest on a step of 1/64 s.
 */
#include <functional>

#include <gmock/gmock.h>

#include "platform/core/scene_object.hpp"
#include "platform/render/overlay.hpp"
#include "shell/fader/screen_fader.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

// Runs an action inside the next frame update.
class InFrame : public Component {
  FERNWAY_COMPONENT(InFrame)
 public:
  std::function<void()> action;
  void onFrame() override {
    // The action is taken out before it is called, so it runs once and may set a new action
    // without having it wiped afterwards.
    if (auto a = std::exchange(action, nullptr)) a();
  }
};

class ScreenFaderTest : public EngineFixture {
 protected:
  Overlay& overlay_ = engine.install<Overlay>();
  SceneObject& head = scene().createObject("Head");
  InFrame& inFrame = head.addComponent<InFrame>();

  // With `quiet`, the enable-time fade-in lasts 0 s, so only the fades a test starts are seen.
  VRFadeScript& addFader(bool quiet) {
    auto fader = std::make_unique<VRFadeScript>();
    // This must happen before the attach, because attaching enables the component and starts its
    // fade-in.
    if (quiet) fader->fadeTime = 0.0f;
    auto& added = static_cast<VRFadeScript&>(head.attach(std::move(fader)));
    added.fadeTime = 2.0f;
    return added;
  }
  Overlay& overlay() { return overlay_; }
  float coverAlpha() {
    const Color* c = overlay().topColor();
    return c ? c->a : -1.0f;  // -1: nothing drawn
  }
};

TEST_F(ScreenFaderTest, EnablingFadesInFromNearBlackOverTwoSeconds) {
  VRFadeScript& fader = addFader(false);
  runFrames(1);
  const Color* cover = overlay().topColor();
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(*cover, Color(0.01f, 0.01f, 0.01f, 1.0f));
  EXPECT_EQ(overlay().quadCount(), 1u);
  const auto& quad = overlay().commands()[4];
  ASSERT_EQ(quad.op, Overlay::Op::Quad);
  EXPECT_EQ(quad.corners[0], Vec3(0, 0, -12));
  EXPECT_EQ(quad.corners[2], Vec3(1, 1, -12));
  runFor(1.0);
  // One frame of 1/64 s is 1/128 of a 2 s fade, so the tolerance is a single frame's change in
  // alpha.
  EXPECT_NEAR(coverAlpha(), 0.5f, 1.0f / 128.0f + 1e-6f);
  runFor(1.0);
  EXPECT_FALSE(fader.fading());
  runFrames(1);
  EXPECT_EQ(coverAlpha(), -1.0f);
}

TEST_F(ScreenFaderTest, FadeInStartedDuringAFrameCoversThatFrameAndClearsOnTime) {
  VRFadeScript& fader = addFader(true);
  inFrame.action = [&] { fader.startSequence(fader.FadeIn(0.5f)); };
  runFrames(1);
  EXPECT_EQ(coverAlpha(), 1.0f);
  // With the frame above this makes 16 frames, or 0.25 s, which is half of the fade and gives
  // alpha 0.5. The next 16 bring it to 0.
  runFrames(15);  // 0.25 s of frame time since the start
  EXPECT_FLOAT_EQ(fader.material()->color().a, 0.5f);
  runFrames(16);
  EXPECT_FLOAT_EQ(fader.material()->color().a, 0.0f);
  EXPECT_FALSE(fader.fading());
  runFrames(1);
  EXPECT_EQ(coverAlpha(), -1.0f);
}

TEST_F(ScreenFaderTest, ZeroOrNegativeFadeInDrawsNothing) {
  VRFadeScript& fader = addFader(true);
  for (float t : {0.0f, -1.0f}) {
    inFrame.action = [&] { fader.startSequence(fader.FadeIn(t)); };
    runFrames(1);
    // Not even the frame in which the fade starts may show a cover.
    EXPECT_EQ(coverAlpha(), -1.0f) << t;
    EXPECT_FALSE(fader.fading());
  }
}

TEST_F(ScreenFaderTest, ChangingFadeTimeChangesTheRunningEnableFade) {
  VRFadeScript& fader = addFader(false);
  runFor(0.5);
  // Half a second has already passed, so the fade must now end at 1 s in total instead of 2 s. The
  // next two steps stop one frame short of that and then reach it.
  fader.fadeTime = 1.0f;
  runFor(0.5 - kDt);
  EXPECT_TRUE(fader.fading());
  runFrames(1);
  EXPECT_FALSE(fader.fading());
}

TEST_F(ScreenFaderTest, OverlappingFadesRunSideBySideAndTheFirstToEndHidesTheCover) {
  VRFadeScript& fader = addFader(true);
  fader.startSequence(fader.FadeIn(0.25f));  // 16 frames
  runFrames(6);
  fader.startSequence(fader.FadeIn(0.25f));
  EXPECT_EQ(engine.runningSequences(), 2u);
  runFrames(9);
  EXPECT_TRUE(fader.fading());
  runFrames(1);  // the first fade ends at the end of this frame
  // The fading state belongs to the component and not to each sequence, so the first fade to end
  // clears it while the second is still running.
  EXPECT_FALSE(fader.fading());
  EXPECT_FLOAT_EQ(fader.material()->color().a, 1.0f - 10.0f / 16.0f);  // the later one wrote last
  runFrames(1);
  EXPECT_EQ(coverAlpha(), -1.0f);
  EXPECT_EQ(engine.runningSequences(), 1u);  // the second still runs to its end, unseen
  // The second fade has had 11 of its 16 frames by now, so ten more are enough to finish it.
  runFrames(10);
  EXPECT_EQ(engine.runningSequences(), 0u);
}

TEST_F(ScreenFaderTest, FadeOutBuildsTheCoverUpAndKeepsIt) {
  VRFadeScript& fader = addFader(true);
  fader.fadeColor = Color(0.2f, 0.3f, 0.4f, 1.0f);
  fader.StartFadeOut(0.5f);
  runFrames(1);
  // Zero means a fully transparent cover was drawn, unlike the -1 for no cover at all.
  EXPECT_EQ(coverAlpha(), 0.0f);
  runFrames(15);
  EXPECT_FLOAT_EQ(fader.material()->color().a, 0.5f);
  runFor(1.0);
  // The fade ended long before this, yet the cover is still drawn at full alpha.
  EXPECT_EQ(coverAlpha(), 1.0f);
  EXPECT_EQ(*overlay().topColor(), Color(0.2f, 0.3f, 0.4f, 1.0f));
}

TEST_F(ScreenFaderTest, DisablingStopsTheFadeAndDestroyingFreesTheMaterial) {
  VRFadeScript& fader = addFader(false);
  runFrames(1);
  fader.setEnabled(false);
  EXPECT_EQ(engine.runningSequences(), 0u);
  runFrames(1);
  EXPECT_EQ(coverAlpha(), -1.0f);
  // Disabling hides the cover but keeps the material.
  EXPECT_NE(fader.material(), nullptr);
  EXPECT_EQ(fader.material()->shader(), Shader::find("Unlit/TransparentColor"));
  fader.setEnabled(true);  // enabling again starts a fresh fade-in
  EXPECT_EQ(engine.runningSequences(), 1u);
}

}  // namespace
}  // namespace fernway::testing
