#pragma once
// The music player's panel: lists of playlists and tracks, the playing track and its time, a
// seek slider and the music volume. Each piece sits on its own interface element.

#include <string>
#include <vector>

#include "music/music_player.hpp"
#include "platform/audio/audio_mixer.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/template.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"

namespace fernway {

// "m:ss" of a time in seconds, rounded to the whole second: 100 s is "1:40", 59.6 s "1:00".
std::string musicTimeText(float seconds);

// Listens to a player's events for a panel piece: the designer names the player, and the piece
// is told of each event as if it were bound to it.
class MusicPlayerListener {
 protected:
  void listen(MusicPlayer& player, MusicPlayerEvent MusicPlayer::*event, void (*handler)(void*, MusicPlayer&),
              void* self);
  void stopListening();

 private:
  struct Subscription {
    Ref<MusicPlayer> player;
    MusicPlayerEvent MusicPlayer::*event;
    MusicPlayerEvent::ListenerId id;
  };
  std::vector<Subscription> subscriptions_;
};

// A column of buttons, one per playlist of `musicPlayer`, built once; a button plays its playlist.
class PlaylistList : public Component {
  FERNWAY_COMPONENT(PlaylistList)

 public:
  Ref<MusicPlayer> musicPlayer;
  AssetRef<Template> playlist;

  static void describe(Describer<PlaylistList>& d);
  void onStart() override;
};

// The shown playlist's title, its shuffle toggle and a row per track with a toggle that switches
// the track on or off; rebuilt on every playlist change of the player.
class TrackList : public Component, private MusicPlayerListener {
  FERNWAY_COMPONENT(TrackList)

 public:
  Ref<Text> title;
  AssetRef<Template> track;
  Ref<Toggle> shuffle;
  Ref<MusicPlayer> musicPlayer;  // whose playlist changes rebuild the list

  static void describe(Describer<TrackList>& d);
  void PlaylistChange(MusicPlayer& player);
  void onCreate() override;
  void onDestroy() override { stopListening(); }
  std::size_t rowCount() const { return rows_.size(); }

 private:
  std::vector<Ref<SceneObject>> rows_;
  Event<bool>::ListenerId shuffleListener_ = 0;
};

// The current track's name, or "PAUSED" or "STOPPED".
class NowPlaying : public Component, private MusicPlayerListener {
  FERNWAY_COMPONENT(NowPlaying)

 public:
  Ref<MusicPlayer> musicPlayer;

  static void describe(Describer<NowPlaying>& d);
  void OnPlay(MusicPlayer& mp);
  void OnTrackChange(MusicPlayer& mp);
  void OnUnPause(MusicPlayer& mp);
  void OnPause(MusicPlayer& mp);
  void OnStop(MusicPlayer& mp);
  void onCreate() override;
  void onDestroy() override { stopListening(); }

 private:
  Ref<Text> m_Text;
};

// A slider that follows the play position and seeks where the user lets go of it.
class Seek : public Component {
  FERNWAY_COMPONENT(Seek)

 public:
  Ref<MusicPlayer> musicPlayer;

  static void describe(Describer<Seek>& d);
  void onCreate() override;
  void onFrame() override;
  void OnEndDrag();

 private:
  Ref<Slider> m_Slider;
};

// The current track's length.
class TrackLength : public Component, private MusicPlayerListener {
  FERNWAY_COMPONENT(TrackLength)

 public:
  Ref<MusicPlayer> musicPlayer;

  static void describe(Describer<TrackLength>& d);
  void OnTrackChange(MusicPlayer& player);
  void onCreate() override;
  void onDestroy() override { stopListening(); }

 private:
  Ref<Text> m_Text;
};

// The play position, "0:00" while the player is stopped.
class CurrentTime : public Component {
  FERNWAY_COMPONENT(CurrentTime)

 public:
  Ref<MusicPlayer> musicPlayer;

  static void describe(Describer<CurrentTime>& d);
  void onCreate() override;
  void onFrame() override;

 private:
  Ref<Text> m_Text;
};

// Sets the music volume on the mixer's exposed parameter.
class MusicVolumeControl : public Component {
  FERNWAY_COMPONENT(MusicVolumeControl)

 public:
  AssetRef<AudioMixer> m_MasterMixer;
  std::string m_MusicVolumeParameter = "MusicVolume";

  static void describe(Describer<MusicVolumeControl>& d);
  // In decibels, the mixer's unit.
  void SetMusicVolume(float attenuation);
  // For a slider from 0 (silent) to 1 (full): the level as decibels, 20·log10(level).
  void SetMusicLevel(float level);
};

}  // namespace fernway
