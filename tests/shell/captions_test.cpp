/*
 * Checks how a sound or an announcement becomes a line of text in front of the head, first the
 * naming of directions alone and then the whole component. The fixture puts a camera on the head,
 * a loon to its left and a chime source beside the captions. A test usually writes the preferences
 * first and then calls start(), because the component takes its switch and size from the store
 * when it starts. Sounds then reach it through the audio system, and the tests read back the
 * lines, the chimes and the stored values.
 */
#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include "platform/audio/audio_system.hpp"
#include "platform/core/transform.hpp"
#include "platform/render/camera.hpp"
#include "shell/captions.hpp"
#include "shell_fixture.hpp"

namespace fernway::testing {
namespace {

using ::testing::ElementsAre;

TEST(DirectionFromHeadTest, NamesWhereTheSoundIsAsTheHeadFacesIt) {
  struct Case {
    float yaw;  // the head's turn about up, degrees
    Vec3 source;
    std::string_view said;
  };
  // Most sources share the head's height of 1.6, which leaves just the horizontal direction to
  // decide. The one at height 12 is 10.4 above the head but 1 in front of it, so it counts as
  // above.
  const Vec3 head(0.0f, 1.6f, 0.0f);
  for (const Case& c : {Case{0, {0.5f, 1.6f, 10}, "ahead"}, Case{0, {-10, 1.6f, 1}, "to the left"},
                        Case{0, {10, 1.6f, -1}, "to the right"}, Case{0, {1, 1.6f, -10}, "behind you"},
                        Case{0, {0.5f, 12, 1}, "above you"},
                        // Turned to the right, what is ahead in the world is on the left.
                        Case{90, {0, 1.6f, 30}, "to the left"}, Case{90, {30, 1.6f, 0}, "ahead"},
                        Case{-90, {0, 1.6f, 30}, "to the right"}, Case{180, {0, 1.6f, 30}, "behind you"}}) {
    // A positive yaw turns +z towards +x. At 90 degrees a source at x = 30 is therefore ahead, and
    // one at z = 30 is on the left.
    const Quat facing = glm::angleAxis(glm::radians(c.yaw), Vec3(0, 1, 0));
    EXPECT_EQ(directionFromHead(head, facing, c.source), c.said)
        << "yaw " << c.yaw << " source " << c.source.x << ", " << c.source.z;
  }
}

class CaptionsTest : public ShellFixture {
 protected:
  AudioSystem& audio = engine.install<AudioSystem>();
  SceneObject& head = scene().createObject("Head");
  SceneObject& holder = scene().createObject("Captions");
  SceneObject& loon = scene().createObject("Loon");
  AssetRef<AudioClip> call = makeClip("LoonCall", "a loon calls");
  AssetRef<AudioClip> wind = makeClip("Wind", "");
  AssetRef<AudioClip> chime = makeClip("Chime", "");
  Captions* captions = nullptr;
  AudioSource* chimeSource = nullptr;
  AudioSource* loonSource = nullptr;

  static AssetRef<AudioClip> makeClip(const char* name, const char* caption) {
    // Half a second of sound: 500 samples on one channel at 1000 a second. It is short enough to
    // be over well before a caption's time is up.
    auto clip = std::make_shared<AudioClip>(name, std::vector<float>(500, 0.1f), 1, 1000);
    clip->caption = caption;
    return clip;
  }

  CaptionsTest() {
    head.addComponent<Camera>();
    head.transform().setPosition(Vec3(0.0f, 1.6f, 0.0f));
    // Seen from the unturned head this is 20 to the left and 2 forward, which is why the tests
    // expect "to the left".
    loon.transform().setPosition(Vec3(-20.0f, 1.0f, 2.0f));
    loonSource = &loon.addComponent<AudioSource>();
    loonSource->spatialBlend = 1.0f;
    chimeSource = &holder.addComponent<AudioSource>();
  }

  // The captions component, started with what the store holds.
  void start() {
    // The chime and its source are filled in before the component is attached, so it has them from
    // its first moment. The plain pointer must be taken before the move, which leaves c empty; the
    // holder owns the component afterwards.
    auto c = std::make_unique<Captions>();
    c->chime = chime;
    c->chimeSource = *chimeSource;
    captions = c.get();
    holder.attach(std::move(c));
    runFrames(1);
  }

  void playCall(const AssetRef<AudioClip>& clip) {
    loonSource->clip = clip;
    loonSource->play();
  }
  // Counts the chimes still sounding, not those played so far, so it falls back to 0 once a chime
  // has ended.
  std::size_t chimes() const { return chimeSource->oneShotsPlaying(); }
};

TEST_F(CaptionsTest, OffByDefaultItListensToNothingShowsNothingAndStoresNothing) {
  start();
  EXPECT_FALSE(captions->on());
  EXPECT_FALSE(audio.captioning());
  playCall(call);
  runFrames(2);
  EXPECT_TRUE(captions->shownLines().empty());
  EXPECT_EQ(captions->line(), nullptr);
  // Both keys must stay absent: the defaults are used without being written to the store.
  EXPECT_FALSE(prefs.hasKey(Captions::kOnPref));
  EXPECT_FALSE(prefs.hasKey(Captions::kSizePref));
}

TEST_F(CaptionsTest, OnACaptionedSoundIsShownWithItsDirectionUnderTheViewWithAChime) {
  prefs.setInt(Captions::kOnPref, 1);
  start();
  playCall(call);
  // No frame runs between play() and this check, so the caption has to appear within the call
  // itself.
  EXPECT_THAT(captions->shownLines(), ElementsAre("a loon calls, to the left"));
  EXPECT_EQ(chimes(), 1u);
  ASSERT_NE(captions->line(), nullptr);
  EXPECT_EQ(captions->line()->transform().parent(), &head.transform()) << "held by the view";
  EXPECT_LT(captions->line()->transform().localPosition().y, -0.3f) << "low in the view";

  // A sound without a caption, or one not heard from a place, tells no direction or nothing.
  playCall(wind);
  EXPECT_THAT(captions->shownLines(), ElementsAre("a loon calls, to the left"));
  // The empty second value gives no place, so the line carries no direction.
  audio.announce({"rain begins", {}, false});
  EXPECT_THAT(captions->shownLines(), ElementsAre("a loon calls, to the left", "rain begins"));
}

TEST_F(CaptionsTest, ACaptionStaysItsSecondsAndTheSameSoundAgainKeepsItUpWithoutAnotherChime) {
  prefs.setInt(Captions::kOnPref, 1);
  start();
  playCall(call);
  runFor(3.0);
  playCall(call);
  EXPECT_THAT(captions->shownLines(), ElementsAre("a loon calls, to the left"));
  EXPECT_EQ(chimes(), 0u) << "the first chime has ended, and no second one plays";
  // This is 6.5 seconds after the first call but 3.5 after the second. A caption timed from the
  // first call would be gone, so the repeat must have restarted its time. One second later, 4.5
  // after the repeat, it has run out.
  runFor(3.5);
  EXPECT_EQ(captions->shownLines().size(), 1u);
  runFor(1.0);
  EXPECT_TRUE(captions->shownLines().empty());
  // The text list empties first; the object that shows it is checked a frame later, when its
  // removal has taken effect.
  runFrames(1);
  EXPECT_EQ(captions->line(), nullptr);
}

TEST_F(CaptionsTest, OnInTheStoreItHearsFromTheMomentTheWorldIsMadeBeforeAnyFirstFrame) {
  prefs.setInt(Captions::kOnPref, 1);
  auto c = std::make_unique<Captions>();
  captions = c.get();
  holder.attach(std::move(c));
  // A music player that starts its first track in its own first frame, ahead of this one's.
  audio.announce({"music: Dawn Meadow, from the playlist Morning", {}, false});
  EXPECT_THAT(captions->shownLines(), ElementsAre("music: Dawn Meadow, from the playlist Morning"));
}

TEST_F(CaptionsTest, AtMostTwoLinesTheNewestLast) {
  prefs.setInt(Captions::kOnPref, 1);
  start();
  // Three events arrive with no time between them, so the oldest is pushed out by the limit of two
  // and not by its age.
  for (const char* event : {"night falls", "rain begins", "a seed sprouts"}) audio.announce({event, {}, false});
  EXPECT_THAT(captions->shownLines(), ElementsAre("rain begins", "a seed sprouts"));
}

TEST_F(CaptionsTest, TheSwitchAndTheSliderApplyAtOnceAndAreStored) {
  start();
  captions->OnToggleCaptions(true);
  EXPECT_TRUE(audio.captioning());
  EXPECT_EQ(prefs.getInt(Captions::kOnPref), 1);
  captions->OnChangeCaptionSize(1.5f);
  EXPECT_FLOAT_EQ(prefs.getFloat(Captions::kSizePref), 1.5f);
  // Moving the slider shows a line although no sound has played, so the new size can be seen at
  // once. The scale is a thousandth of the size: 1.5 gives 0.0015.
  ASSERT_NE(captions->line(), nullptr);
  EXPECT_FLOAT_EQ(captions->line()->transform().localScale().x, 0.0015f);

  captions->OnToggleCaptions(false);
  EXPECT_FALSE(audio.captioning());
  EXPECT_EQ(prefs.getInt(Captions::kOnPref), 0);
  EXPECT_TRUE(captions->shownLines().empty());
  playCall(call);
  EXPECT_TRUE(captions->shownLines().empty());
}

TEST_F(CaptionsTest, AStoredSizeOutOfRangeOrNotANumberIsBroughtIntoRange) {
  struct Case {
    float stored;
    float used;
  };
  // Too large and too small go to the nearer end of the range, NaN has no nearer end and becomes
  // 1, and 1.25 passes through unchanged.
  for (const Case& c : {Case{50.0f, Captions::kLargest}, Case{0.1f, Captions::kSmallest},
                        Case{std::numeric_limits<float>::quiet_NaN(), 1.0f}, Case{1.25f, 1.25f}}) {
    prefs.setFloat(Captions::kSizePref, c.stored);
    start();
    EXPECT_FLOAT_EQ(captions->size(), c.used) << c.stored;
    // The stored size is read at the start, so each case needs a new component. The old one must
    // be gone before the next joins the same holder.
    engine.destroy(*captions);
    runFrames(1);
  }
}

TEST_F(CaptionsTest, DisabledItGivesUpTheCaptionsAndTakesThemBackWhenEnabled) {
  prefs.setInt(Captions::kOnPref, 1);
  start();
  holder.setActive(false);
  // Checked without running a frame: captioning has to stop and resume within setActive() itself.
  EXPECT_FALSE(audio.captioning());
  holder.setActive(true);
  EXPECT_TRUE(audio.captioning());
}

}  // namespace
}  // namespace fernway::testing
