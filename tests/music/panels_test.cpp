/*
 * Checks the pieces of a music panel against a real player: playlist and track rows, status and
 * time texts, the seek slider and the volume control. The panel tests build the pieces they need,
 * act through the player or a widget, and read the result on the other side. Some texts answer
 * player events at once, while other values catch up as frames run, so certain checks come after a
 * frame and others don't.
 */
#include "music/panels.hpp"

#include <stdexcept>

#include "platform/audio/audio_fixture.hpp"
#include "platform/core/template.hpp"

namespace fernway::testing {
namespace {

template <class T>
T& need(T* component) {
  // Turns a missing component into a test failure with a message in place of a null dereference.
  if (!component) throw std::logic_error("the test's object lacks a component");
  return *component;
}

struct TimeCase {
  float seconds;
  const char* text;
};

// Rounding comes before the split into minutes: 59.6 becomes 60 and gives "1:00", not "0:60".
// Minutes aren't folded into hours, so 3600 gives "60:00".
TEST(MusicTimeText, RoundsToWholeSecondsAsMinutesAndTwoDigitSeconds) {
  for (const TimeCase& c : {TimeCase{0.0f, "0:00"},
                            {100.0f, "1:40"},
                            {59.6f, "1:00"},
                            {754.0f, "12:34"},
                            {59.4f, "0:59"},
                            {3600.0f, "60:00"}}) {
    EXPECT_EQ(musicTimeText(c.seconds), c.text) << c.seconds;
  }
}

// A player with two playlists and the panel pieces listening to it.
class PanelsTest : public AudioTest {
 protected:
  Template rowTemplate{engine, "Row"};
  Template trackTemplate{engine, "TrackRow"};
  MusicPlayer* player = nullptr;

  void SetUp() override {
    // Row heights set the layout numbers checked later: two playlist rows of 40 make 80, two track
    // rows of 30 make 60.
    rowTemplate.root().addComponent<Image>().size = Vec2(300.0f, 40.0f);
    SceneObject& label = rowTemplate.objects().createObject("Label", &rowTemplate.root().transform());
    label.addComponent<Text>();
    SceneObject& button = rowTemplate.objects().createObject("Button", &rowTemplate.root().transform());
    button.addComponent<UiButton>();
    trackTemplate.root().addComponent<Image>().size = Vec2(300.0f, 30.0f);
    trackTemplate.objects().createObject("Label", &trackTemplate.root().transform()).addComponent<Text>();
    trackTemplate.objects().createObject("On", &trackTemplate.root().transform()).addComponent<Toggle>();

    SceneObject& o = scene().createObject("Music");
    o.addComponent<AudioSource>();
    player = &o.addComponent<MusicPlayer>();
    auto calm = std::make_shared<Playlist>("Calm");
    calm->shuffle = true;
    for (const char* t : {"A", "B", "C"}) calm->tracks.emplace_back(clipOf(t, 100.0), t);
    auto night = std::make_shared<Playlist>("Night");
    for (const char* t : {"D", "E"}) night->tracks.emplace_back(clipOf(t, 59.6), t);
    player->m_Playlists = {calm, night};
  }

  template <class T>
  T& addPiece(const char* name) {
    SceneObject& o = scene().createObject(name);
    // Both widgets go on before the piece, so its creation step can find whichever one it works
    // with. The player isn't set yet at that point; callers assign it afterwards.
    o.addComponent<Text>();
    o.addComponent<Slider>();
    T& piece = o.addComponent<T>();
    return piece;
  }
};

TEST_F(PanelsTest, PlaylistListMakesOneButtonRowPerPlaylistStackedDown) {
  SceneObject& list = scene().createObject("Playlists");
  list.addComponent<Image>();
  auto& pl = list.addComponent<PlaylistList>();
  pl.musicPlayer = player;
  // The fixture owns the template, so the deleter does nothing; a default one would try to delete
  // a member of the test.
  pl.playlist = std::shared_ptr<Template>(&rowTemplate, [](Template*) {});
  runFrames(1);
  const auto& rows = list.transform().children();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->localPosition().y, 0.0f);
  EXPECT_EQ(rows[1]->localPosition().y, -40.0f);
  EXPECT_EQ(need(list.getComponent<Image>()).size.y, 80.0f);
  EXPECT_EQ(need(rows[1]->object().getComponentInChildren<Text>()).text, "Night");
  need(rows[1]->object().getComponentInChildren<UiButton>()).Click();
  EXPECT_EQ(player->CurrentPlaylistName(), "Night");
  EXPECT_TRUE(player->IsPlaying());
}

TEST_F(PanelsTest, TrackListShowsOnlyTheCurrentPlaylistAndItsToggleSetsOnlyIt) {
  SceneObject& list = scene().createObject("Tracks");
  list.addComponent<Image>();
  SceneObject& titleObject = scene().createObject("Title");
  Text& title = titleObject.addComponent<Text>();
  Toggle& shuffle = scene().createObject("Shuffle").addComponent<Toggle>();
  auto& tl = list.addComponent<TrackList>();
  tl.title = &title;
  tl.shuffle = &shuffle;
  tl.track = std::shared_ptr<Template>(&trackTemplate, [](Template*) {});
  tl.musicPlayer = player;
  tl.onCreate();  // the player was set after creation here; a scene sets it before
  player->Play("Calm");
  // No frame has run since Play: the title and toggle change during the call itself.
  EXPECT_EQ(title.text, "Calm");
  EXPECT_TRUE(shuffle.isOn);
  player->Play("Night");
  runFrames(1);
  EXPECT_EQ(title.text, "Night");
  EXPECT_FALSE(shuffle.isOn);
  // Showing Night turns the toggle off, and that change must not be written back to Calm.
  EXPECT_TRUE(player->m_Playlists[0]->shuffle) << "the first playlist keeps its shuffle";
  // Calm had three rows; leftovers would raise the count above two.
  ASSERT_EQ(list.transform().children().size(), 2u) << "only the rows of the last playlist remain";
  EXPECT_EQ(need(list.getComponent<Image>()).size.y, 60.0f);
  Toggle& second = need(list.transform().children()[1]->object().getComponentInChildren<Toggle>());
  EXPECT_TRUE(second.isOn);
  second.setIsOn(false);
  EXPECT_FALSE(player->m_Playlists[1]->tracks[1].enabled);
  shuffle.setIsOn(true);
  EXPECT_TRUE(player->m_Playlists[1]->shuffle);
  EXPECT_TRUE(player->m_Playlists[0]->shuffle);
}

TEST_F(PanelsTest, TextsFollowPlayPauseAndStop) {
  auto& now = addPiece<NowPlaying>("Now");
  now.musicPlayer = player;
  // Runs the creation step again now that the player is set, so the piece can attach to it; the
  // time text and seek slider below do without this.
  now.onCreate();
  auto& length = addPiece<TrackLength>("Length");
  length.musicPlayer = player;
  length.onCreate();
  auto& time = addPiece<CurrentTime>("Time");
  time.musicPlayer = player;
  auto& seek = addPiece<Seek>("Seek");
  seek.musicPlayer = player;
  const Text& nowText = need(now.getComponent<Text>());
  const Text& lengthText = need(length.getComponent<Text>());
  const Text& timeText = need(time.getComponent<Text>());
  const Slider& slider = need(seek.getComponent<Slider>());
  EXPECT_EQ(lengthText.text, "0:00");
  player->Play("Night");
  EXPECT_EQ(nowText.text, "D");
  EXPECT_EQ(lengthText.text, "1:00");
  runFor(2.0);
  EXPECT_EQ(timeText.text, "0:02");
  player->Pause();
  runFor(1.0);
  EXPECT_EQ(nowText.text, "PAUSED");
  EXPECT_EQ(timeText.text, "0:02") << "the paused position stays on show";
  // Two seconds of 59.6 is about 0.034; the tolerance allows roughly 0.6 seconds of drift.
  EXPECT_NEAR(slider.value, 2.0f / 59.6f, 0.01f);
  player->PauseOrResume();
  EXPECT_EQ(nowText.text, "D");
  player->Stop();
  runFrames(1);
  EXPECT_EQ(nowText.text, "STOPPED");
  EXPECT_EQ(timeText.text, "0:00");
  EXPECT_EQ(slider.value, 0.0f);
}

TEST_F(PanelsTest, SeekMovesThePlayerWhereTheDragEnds) {
  auto& seek = addPiece<Seek>("Seek");
  seek.musicPlayer = player;
  player->Play("Calm");
  runFrames(1);
  Slider& slider = need(seek.getComponent<Slider>());
  // The seek is expected at the end of the drag: 0.5 of 100 seconds is 50. No frame runs between
  // the two calls, as the slider also follows playback and could lose the dragged value.
  slider.setValue(0.5f);
  slider.onDragEnd.invoke();
  EXPECT_NEAR(player->Playtime(), 50.0f, 1e-3f);
}

TEST_F(PanelsTest, MusicVolumeSetsTheMixersExposedParameter) {
  auto mixer = std::make_shared<AudioMixer>("Mixer");
  auto music = mixer->addGroup("Music");
  ASSERT_TRUE(mixer->exposeVolume("MusicVolume", music));
  auto& control = scene().createObject("Volume").addComponent<MusicVolumeControl>();
  control.m_MasterMixer = mixer;
  control.SetMusicVolume(-12.0f);
  EXPECT_FLOAT_EQ(music->volume(), -12.0f);
  // A level is a linear factor turned into decibels: 20 * log10(0.5) is about -6.02. Zero has no
  // finite logarithm, so it maps to the floor kMinDb.
  control.SetMusicLevel(0.5f);
  EXPECT_NEAR(music->volume(), -6.02f, 0.01f);
  control.SetMusicLevel(0.0f);
  EXPECT_EQ(music->volume(), AudioMixer::kMinDb);
  // Set up before the failing call, so the error is already expected when it is logged. The volume
  // stays at the floor from the step above, which shows that -3 went nowhere.
  ExpectLog expect(engine.log(), LogLevel::Error, "exposes no parameter 'Loudness'");
  control.m_MusicVolumeParameter = "Loudness";
  control.SetMusicVolume(-3.0f);
  EXPECT_EQ(music->volume(), AudioMixer::kMinDb);
}

}  // namespace
}  // namespace fernway::testing
