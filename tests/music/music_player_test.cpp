/*
 * Drives a MusicPlayer through playlists on the simulated clock and checks which track is current,
 * which events are raised and in what order. Players are made in two ways: addPlayer fills a live
 * object and hooks the listeners before anything plays, while the template tests set the fields
 * first and let instantiate copy them, because playing on awake happens at creation. The listeners
 * append to one shared events list, which tests clear right before the step they look at.
 */
#include "music/music_player.hpp"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/audio_fixture.hpp"
#include "platform/core/template.hpp"

namespace fernway::testing {
namespace {

// The component, which the test's own set-up put there.
template <class T>
T& need(T* component) {
  // Throwing ends the test with a clear message before a null is dereferenced; an ASSERT macro
  // can't be used in a function that returns a value.
  if (!component) throw std::logic_error("the test's object lacks a component");
  return *component;
}

// A player on its own object with an audio source; every event it raises is written down.
class MusicPlayerTest : public AudioTest {
 protected:
  std::vector<std::string> events;

  static AssetRef<Playlist> playlist(std::string name, int tracks, bool shuffle = false, double seconds = 1.0) {
    auto p = std::make_shared<Playlist>(std::move(name));
    p->shuffle = shuffle;
    for (int i = 0; i < tracks; ++i) {
      // The name parameter has been moved into the playlist, so titles are read back from
      // p->name(); Calm gets Calm 0, Calm 1 and so on.
      const std::string title = p->name() + " " + std::to_string(i);
      p->tracks.emplace_back(clipOf(title, seconds), title);
    }
    return p;
  }

  void record(MusicPlayer& mp) {
    const auto note = [this](const char* what) {
      return [this, what](MusicPlayer& p) { events.push_back(std::string(what) + ":" + p.CurrentTrackName()); };
    };
    mp.OnPlay.addListener(note("play"));
    // Notes whether the player still counts as playing while its stop listeners run: stop(playing)
    // means the event comes before the state changes.
    mp.OnStop.addListener([this](MusicPlayer& p) { events.push_back(p.IsPlaying() ? "stop(playing)" : "stop"); });
    mp.OnPause.addListener(note("pause"));
    mp.OnUnpause.addListener(note("unpause"));
    mp.OnTrackChange.addListener(note("track"));
    mp.OnPlaylistChange.addListener(
        [this](MusicPlayer& p) { events.push_back("playlist:" + p.CurrentPlaylistName()); });
  }

  MusicPlayer& addPlayer(std::vector<AssetRef<Playlist>> playlists) {
    SceneObject& o = scene().createObject("Music");
    o.addComponent<AudioSource>();
    MusicPlayer& mp = o.addComponent<MusicPlayer>();
    mp.m_Playlists = std::move(playlists);
    record(mp);
    return mp;
  }

  // The tracks started by letting each play out, `count` times.
  std::vector<int> playOut(MusicPlayer& mp, int count) {
    // The track already playing is the first entry, so the player must be playing when this is
    // called. Each pass measures what is left of the current track instead of assuming its full
    // length, so the two extra frames that carry it over the change don't add up from track to
    // track.
    std::vector<int> order{mp.m_CurrentTrackIdx};
    while (static_cast<int>(order.size()) < count) {
      const Track* before = mp.CurrentTrack();
      const float left = before->Length() - mp.Playtime();
      runFor(left + 2 * kDt);
      order.push_back(mp.m_CurrentTrackIdx);
    }
    return order;
  }
};

TEST_F(MusicPlayerTest, OrderedPlaylistSkipsADisabledTrackAndWrapsRound) {
  MusicPlayer& mp = addPlayer({playlist("Calm", 3)});
  mp.m_Playlists[0]->tracks[1].enabled = false;
  mp.Play();
  EXPECT_EQ(playOut(mp, 5), (std::vector<int>{0, 2, 0, 2, 0}));
  EXPECT_TRUE(mp.IsPlaying());
  runFor(1.0 + 2 * kDt);  // now on the third
  ASSERT_EQ(mp.m_CurrentTrackIdx, 2);
  // A step back does not skip switched-off tracks as moving on does: from 2 it lands on the
  // disabled 1.
  mp.Previous();
  EXPECT_EQ(mp.CurrentTrackName(), "Calm 1");
}

TEST_F(MusicPlayerTest, ShufflePlaysEveryTrackOnceBeforeAnyTwice) {
  MusicPlayer& mp = addPlayer({playlist("Mixed", 4, true)});
  for (int round = 0; round < 3; ++round) {
    // With -1 the player picks the starting track itself, and each round must begin a new cycle of
    // all four.
    mp.Play(mp.m_Playlists[0], -1);
    std::vector<int> order{mp.m_CurrentTrackIdx};
    for (int i = 0; i < 3; ++i) {
      mp.Next();
      EXPECT_NE(mp.m_CurrentTrackIdx, order.back());
      order.push_back(mp.m_CurrentTrackIdx);
    }
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 4u) << "round " << round;
    // The fifth track opens a new cycle, which must not start with the one just heard.
    mp.Next();
    EXPECT_NE(mp.m_CurrentTrackIdx, order.back());
  }
}

TEST_F(MusicPlayerTest, NextWhilePausedPlaysOnSoTheNextToggleIsAPause) {
  MusicPlayer& mp = addPlayer({playlist("Calm", 3)});
  mp.Play();
  mp.Pause();
  mp.Next();
  EXPECT_FALSE(mp.IsPaused());
  runFrames(2);
  EXPECT_GT(mp.Playtime(), 0.0f);
  // Drops the events of Play, Pause and Next, so the list below shows the toggle alone.
  events.clear();
  mp.PauseOrResume();
  EXPECT_EQ(events, (std::vector<std::string>{"pause:Calm 1"}));
  const float held = mp.Playtime();
  runFrames(10);
  EXPECT_EQ(mp.Playtime(), held);
  mp.PauseOrResume();
  EXPECT_EQ(events.back(), "unpause:Calm 1");
}

TEST_F(MusicPlayerTest, PreviousFromTheFirstTrackPlaysTheLastEvenWhenSwitchedOff) {
  MusicPlayer& mp = addPlayer({playlist("Calm", 3)});
  mp.m_Playlists[0]->tracks[2].enabled = false;
  mp.Play();
  mp.Previous();
  EXPECT_EQ(mp.m_CurrentTrackIdx, 2);
  const AudioSource& source = need(mp.getComponent<AudioSource>());
  EXPECT_EQ(source.clip.get(), mp.m_Playlists[0]->tracks[2].clip.get());
  runFrames(1);
  EXPECT_TRUE(source.isPlaying());
}

TEST_F(MusicPlayerTest, PlayingTheSamePlaylistAgainRestartsItWithoutAPlaylistChange) {
  MusicPlayer& mp = addPlayer({playlist("Calm", 3), playlist("Night", 2)});
  mp.Play();
  EXPECT_EQ(events, (std::vector<std::string>{"playlist:Calm", "play:Calm 0", "track:Calm 0"}));
  mp.Next();
  mp.Next();
  EXPECT_EQ(mp.m_Playlists[0]->tracks[0].Plays, 1);
  events.clear();
  // Starting the same playlist over resets its play counts. The track that has just started also
  // reads 0, so a play is not counted at its start.
  mp.Play(mp.m_Playlists[0], -1);
  EXPECT_EQ(events, (std::vector<std::string>{"play:Calm 0", "track:Calm 0"}));
  for (const Track& t : mp.m_Playlists[0]->tracks) EXPECT_EQ(t.Plays, 0) << t.name;
  events.clear();
  mp.Play("Night");
  EXPECT_EQ(events, (std::vector<std::string>{"playlist:Night", "play:Night 0", "track:Night 0"}));
}

TEST_F(MusicPlayerTest, StopAnnouncesOnlyWhenPlaying) {
  MusicPlayer& mp = addPlayer({playlist("Calm", 2)});
  mp.Stop();
  mp.Pause();
  mp.Next();
  mp.Previous();
  EXPECT_TRUE(events.empty());
  mp.Play();
  events.clear();
  mp.Stop();
  EXPECT_EQ(events, (std::vector<std::string>{"stop(playing)"}));
  EXPECT_FALSE(mp.IsPlaying());
  // Both one-second tracks would have ended by now if the player were still advancing.
  runFor(3.0);
  EXPECT_FALSE(mp.IsPlaying()) << "a stopped player does not move on";
}

TEST_F(MusicPlayerTest, APlaylistWithNothingPlayableStopsThePlayer) {
  auto silent = std::make_shared<Playlist>("Silent");
  // Two ways of being unplayable: a default Track, given no clip, and one with a clip but switched
  // off.
  silent->tracks = {Track(), Track(clipOf("off", 1.0), "Off")};
  silent->tracks[1].enabled = false;
  MusicPlayer& mp = addPlayer({playlist("Calm", 2), silent});
  mp.Play();
  events.clear();
  mp.Play("Silent");
  EXPECT_EQ(events, (std::vector<std::string>{"stop(playing)"}));
  EXPECT_FALSE(mp.IsPlaying());
  // The switch of playlist still takes place, although the stop is the only event raised for it.
  EXPECT_EQ(mp.CurrentPlaylistName(), "Silent");
}

TEST_F(MusicPlayerTest, AnUnknownPlaylistIsAnErrorThatChangesNothing) {
  MusicPlayer& mp = addPlayer({playlist("Calm", 2)});
  mp.Play();
  events.clear();
  try {
    // Differs from Calm in case alone, so the lookup has to be case-sensitive.
    mp.Play("calm");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Playlist calm not found!");
  }
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(mp.CurrentPlaylistName(), "Calm");
  EXPECT_TRUE(mp.IsPlaying());
}

TEST_F(MusicPlayerTest, SeekingMovesThePositionAsAFractionOfTheTrack) {
  MusicPlayer& mp = addPlayer({playlist("Long", 2, false, 10.0)});
  mp.Play();
  mp.setPlaytimeNormalized(0.5f);
  EXPECT_FLOAT_EQ(mp.Playtime(), 5.0f);
  EXPECT_FLOAT_EQ(mp.PlaytimeNormalized(), 0.5f);
  mp.m_Volume = 0.25f;
  runFrames(1);
  EXPECT_FLOAT_EQ(need(mp.getComponent<AudioSource>()).volume, 0.25f);
}

TEST_F(MusicPlayerTest, ThePlayerChangesItsOwnCopiesOfThePlaylists) {
  AssetRef<Playlist> asset = playlist("Calm", 2);
  Template music(engine, "Music");
  music.root().addComponent<AudioSource>();
  music.root().addComponent<MusicPlayer>().m_Playlists = {asset};
  MusicPlayer& mp = need(engine.instantiate(music.root()).getComponent<MusicPlayer>());
  // The template was given the very playlist that asset points to, so a shared list would show
  // this change in the check below.
  mp.m_Playlists[0]->tracks[0].enabled = false;
  EXPECT_TRUE(asset->tracks[0].enabled);
}

TEST_F(MusicPlayerTest, PlayOnAwakeStartsAtCreationAndTheForcerRestartsAtItsPlace) {
  Template music(engine, "Music");
  music.root().addComponent<AudioSource>();
  MusicPlayer& design = music.root().addComponent<MusicPlayer>();
  design.m_Playlists = {playlist("Calm", 3, true)};
  design.m_PlayOnAwake = true;
  music.root().addComponent<MusicPlayerTrackForcer>().startPlace = 2;
  SceneObject& copy = engine.instantiate(music.root());
  MusicPlayer& mp = need(copy.getComponent<MusicPlayer>());
  EXPECT_TRUE(mp.IsPlaying());
  // Hooked up after creation, so the start on awake leaves no entry and the list holds just the
  // forcer's restart. Its place 2 is an index into the playlist, even with shuffle on.
  record(mp);
  runFrames(1);
  EXPECT_EQ(mp.m_CurrentTrackIdx, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"play:Calm 2", "track:Calm 2"}));
}

// A world's playlists on the shared player: its own copies, in place of the template's, also when
// the template's player already started at creation.
TEST_F(MusicPlayerTest, AWorldsPlaylistsReplaceTheTemplatesBeforeTheFirstFrame) {
  struct Case {
    const char* what;
    bool playOnAwake;
  };
  for (const Case c : {Case{"waiting", false}, Case{"playing at creation", true}}) {
    const AssetRef<Playlist> lake = playlist("Lake", 2);
    Template music(engine, "Music");
    music.root().addComponent<AudioSource>();
    MusicPlayer& design = music.root().addComponent<MusicPlayer>();
    design.m_Playlists = {playlist("Meadow", 2)};
    design.m_PlayOnAwake = c.playOnAwake;
    music.root().addComponent<MusicPlayerTrackForcer>();
    // The template's player carries Meadow and this component the world's two lists; after one
    // frame just these two remain, in this order, with the first one current.
    music.root().addComponent<WorldPlaylists>().playlists = {lake, playlist("Pines", 1)};
    MusicPlayer& mp = need(engine.instantiate(music.root()).getComponent<MusicPlayer>());
    runFrames(1);
    EXPECT_EQ(mp.PlaylistNames(), (std::vector<std::string>{"Lake", "Pines"})) << c.what;
    EXPECT_EQ(mp.CurrentPlaylistName(), "Lake") << c.what;
    EXPECT_TRUE(mp.IsPlaying()) << c.what;
    mp.m_Playlists[0]->tracks[0].enabled = false;
    EXPECT_TRUE(lake->tracks[0].enabled) << c.what << ": the asset stays as made";
  }
}

TEST_F(MusicPlayerTest, WorldPlaylistsWithoutAPlayerSaySo) {
  // Set up before the component is added. No frame is run, so the message must come from the
  // adding itself.
  ExpectLog expected(engine.log(), LogLevel::Error, "needs a MusicPlayer");
  scene().createObject("Lonely").addComponent<WorldPlaylists>();
}

}  // namespace
}  // namespace fernway::testing
