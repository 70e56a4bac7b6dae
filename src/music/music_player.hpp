#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "music/playlist.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/component.hpp"
#include "platform/core/event.hpp"
#include "platform/core/ref.hpp"

namespace fernway {

class MusicPlayer;
// Each announcement carries the player itself.
using MusicPlayerEvent = Event<MusicPlayer&>;

// Plays named playlists through the audio source on its object: one track after another, in
// order or shuffled, round and round so the music never stops on its own. Every change is
// announced through its six events.
class MusicPlayer : public Component {
  FERNWAY_COMPONENT(MusicPlayer)

 public:
  std::vector<AssetRef<Playlist>> m_Playlists;
  bool m_PlayOnAwake = false;
  float m_Volume = 1.0f;
  MusicPlayerEvent OnPlay, OnStop, OnPause, OnUnpause, OnTrackChange, OnPlaylistChange;
  int m_CurrentTrackIdx = 0;

  static void describe(Describer<MusicPlayer>& d);

  bool PlayOnAwake() const { return m_PlayOnAwake; }
  void setPlayOnAwake(bool on) { m_PlayOnAwake = on; }
  float Volume() const { return m_Volume; }
  void setVolume(float volume) { m_Volume = volume; }
  const std::vector<AssetRef<Playlist>>& Playlists() const { return m_Playlists; }
  void setPlaylists(std::vector<AssetRef<Playlist>> playlists) { m_Playlists = std::move(playlists); }
  std::vector<std::string> PlaylistNames() const;

  Playlist* CurrentPlaylist() const { return m_CurrentPlaylist.get(); }
  const std::string& CurrentPlaylistName() const;
  // Null before the first play.
  Track* CurrentTrack() const;
  const std::string& CurrentTrackName() const;
  bool IsPlaying() const { return m_IsPlaying; }
  bool IsPaused() const { return m_IsPaused; }
  float Playtime() const;
  void setPlaytime(float seconds);
  float PlaytimeNormalized() const;
  void setPlaytimeNormalized(float v);

  void Play();
  void Play(const AssetRef<Playlist>& playlist, int trackOverRide);
  // An unknown name is an error ("Playlist {0} not found!") and changes nothing.
  void Play(const std::string& name);
  AssetRef<Playlist> GetPlaylist(std::string_view name) const;
  void Next();
  void Previous();
  void Stop();
  void Pause();
  void UnPause();
  void PauseOrResume();

  void onCreate() override;
  void onFrame() override;

 private:
  void start(const Track& track);

  Ref<AudioSource> m_AudioSource;
  AssetRef<Playlist> m_CurrentPlaylist;
  bool m_IsPlaying = false;
  bool m_IsPaused = false;
  std::vector<int> playable_;  // reused by every choice of track
  std::vector<int> candidates_;
};

// Starts the first playlist of the player beside it at `startPlace` before the first frame.
class MusicPlayerTrackForcer : public Component {
  FERNWAY_COMPONENT(MusicPlayerTrackForcer)

 public:
  int startPlace = 0;

  static void describe(Describer<MusicPlayerTrackForcer>& d);
  void onStart() override;

 private:
  Ref<MusicPlayer> myplayer;
};

// A world's own playlists on the shared music player of its object (a copy of the MusicPlayer
// template): they replace the template's before the world's first frame, so the player starts
// on the first of them and its panel lists them.
class WorldPlaylists : public Component {
  FERNWAY_COMPONENT(WorldPlaylists)

 public:
  std::vector<AssetRef<Playlist>> playlists;

  static void describe(Describer<WorldPlaylists>& d);
  void onCreate() override;
};

}  // namespace fernway
