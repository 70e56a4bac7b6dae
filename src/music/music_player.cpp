/*
 * Plays playlists through one AudioSource and lets two helpers choose what is played. Play picks
 * the playlist and its first track, and from then on onFrame notices when the source has run out
 * and calls Next, which chooses by list order or by play count. m_IsPlaying stays true during a
 * pause, and m_IsPaused tells the two states apart. The player's onCreate must have copied the
 * playlists and found the source before anything is played; the track forcer therefore acts in
 * onStart, and WorldPlaylists swaps the lists while objects are created.
 */
#include "music/music_player.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

namespace {

// The name getters return references, so the empty name they give when there is nothing to name
// has to outlive the call.
const std::string kNone;

}  // namespace

// Play is overloaded, so the casts pick the version behind each method name: the one without
// arguments as Play, the one taking a name as PlayNamed.
void MusicPlayer::describe(Describer<MusicPlayer>& d) {
  d.summary("Plays playlists through the AudioSource on its object, in order or shuffled, round and round");
  d.field("m_Playlists", &MusicPlayer::m_Playlists)
      .doc("the playlists, in order (playlists of assets.yaml); the player plays its own copies of them")
      .field("m_PlayOnAwake", &MusicPlayer::m_PlayOnAwake)
      .doc("true: starts playing the first playlist when it is created")
      .field("m_Volume", &MusicPlayer::m_Volume)
      .doc("volume, 0 to 1, given to the audio source every frame")
      .field("OnPlay", &MusicPlayer::OnPlay)
      .doc("raised with the player when a playlist starts")
      .field("OnStop", &MusicPlayer::OnStop)
      .doc("raised with the player when it stops")
      .field("OnPause", &MusicPlayer::OnPause)
      .doc("raised with the player when it pauses")
      .field("OnUnpause", &MusicPlayer::OnUnpause)
      .doc("raised with the player when it resumes")
      .field("OnTrackChange", &MusicPlayer::OnTrackChange)
      .doc("raised with the player each time a track starts: on a play, at the next or the previous track")
      .field("OnPlaylistChange", &MusicPlayer::OnPlaylistChange)
      .doc("raised with the player when a playlist other than the last one starts")
      .method("Play", static_cast<void (MusicPlayer::*)()>(&MusicPlayer::Play))
      .method("PlayNamed", static_cast<void (MusicPlayer::*)(const std::string&)>(&MusicPlayer::Play))
      .method("Next", &MusicPlayer::Next)
      .method("Previous", &MusicPlayer::Previous)
      .method("Stop", &MusicPlayer::Stop)
      .method("Pause", &MusicPlayer::Pause)
      .method("UnPause", &MusicPlayer::UnPause)
      .method("PauseOrResume", &MusicPlayer::PauseOrResume);
}

// An empty slot gives an empty name instead of being left out, so positions here match those in
// m_Playlists.
std::vector<std::string> MusicPlayer::PlaylistNames() const {
  std::vector<std::string> names;
  for (const AssetRef<Playlist>& p : m_Playlists) names.push_back(p ? p->name() : kNone);
  return names;
}

const std::string& MusicPlayer::CurrentPlaylistName() const {
  return m_CurrentPlaylist ? m_CurrentPlaylist->name() : kNone;
}

// Null when no playlist is chosen or the index lies outside its tracks. The pointer leads into the
// playlist's own vector, so it must not be kept across changes to that list.
Track* MusicPlayer::CurrentTrack() const {
  if (!m_CurrentPlaylist) return nullptr;
  auto& tracks = m_CurrentPlaylist->tracks;
  if (m_CurrentTrackIdx < 0 || static_cast<std::size_t>(m_CurrentTrackIdx) >= tracks.size()) return nullptr;
  return &tracks[static_cast<std::size_t>(m_CurrentTrackIdx)];
}

const std::string& MusicPlayer::CurrentTrackName() const {
  const Track* track = CurrentTrack();
  return track ? track->name : kNone;
}

float MusicPlayer::Playtime() const { return m_AudioSource ? m_AudioSource->time() : 0.0f; }

void MusicPlayer::setPlaytime(float seconds) { m_AudioSource->setTime(seconds); }

// 45 s into a track of 180 s gives 0.25. A missing track or one of length 0 gives 0 instead of a
// division by zero.
float MusicPlayer::PlaytimeNormalized() const {
  const Track* track = CurrentTrack();
  const float length = track ? track->Length() : 0.0f;
  return length == 0.0f ? 0.0f : Playtime() / length;
}

// The inverse of PlaytimeNormalized: 0.25 of a 200 s track moves to 50 s. Does nothing without a
// source or a current track.
void MusicPlayer::setPlaytimeNormalized(float v) {
  const Track* track = CurrentTrack();
  if (!m_AudioSource || !track) return;
  m_AudioSource->setTime(track->Length() * v);
  engine().log().info("Music: '" + track->name + "' moved to " + std::to_string(static_cast<int>(Playtime())) + " s");
}

void MusicPlayer::onCreate() {
  // The player plays its own copies, so switching tracks off or shuffling leaves the assets as
  // the designer made them.
  for (AssetRef<Playlist>& p : m_Playlists) {
    if (p) p = std::make_shared<Playlist>(*p);
  }
  m_AudioSource = getComponent<AudioSource>();
  if (!m_AudioSource) {
    engine().log().error("MusicPlayer on '" + object().path() + "' needs an AudioSource on its object");
    return;
  }
  // Set before Play, so that the first track does not start at the source's old volume.
  m_AudioSource->volume = m_Volume;
  if (m_PlayOnAwake && !m_Playlists.empty()) Play();
}

void MusicPlayer::onFrame() {
  if (!m_AudioSource) return;
  m_AudioSource->volume = m_Volume;
  // The source falls silent by itself at the end of a clip, and that is the sign to go on. The
  // pause test keeps a paused track from being taken for a finished one.
  if (m_IsPlaying && !m_IsPaused && !m_AudioSource->isPlaying()) Next();
}

void MusicPlayer::start(const Track& track) {
  engine().log().info("Music: '" + track.name + "' of '" + CurrentPlaylistName() + "'");
  m_AudioSource->clip = track.clip;
  m_AudioSource->setTime(0.0f);
  m_AudioSource->play();
}

void MusicPlayer::Play() {
  if (m_Playlists.empty()) return;
  // Restarts the current playlist if there is one, even after a Stop, since Stop keeps it;
  // otherwise starts the first.
  Play(m_CurrentPlaylist ? m_CurrentPlaylist : m_Playlists.front(), -1);
}

// Starts a playlist from fresh play counts. trackOverRide selects a track by its index among all
// tracks, and -1 leaves the choice to the player.
void MusicPlayer::Play(const AssetRef<Playlist>& playlist, int trackOverRide) {
  if (!playlist) throw MissingReference("Playlist");
  // Kept because m_CurrentPlaylist is overwritten next and playlist may even refer to that very
  // member; the comparison further down needs the old value.
  const AssetRef<Playlist> previous = m_CurrentPlaylist;
  m_CurrentPlaylist = playlist;
  playlist->enabledTrackIndices(playable_);
  // With no track enabled there is nothing to start: Stop ends what was playing, and none of the
  // start events are raised.
  if (playable_.empty()) {
    Stop();
    return;
  }
  for (Track& t : playlist->tracks) t.Plays = 0;
  int first = playlist->shuffle
                  ? playable_[static_cast<std::size_t>(engine().random().range(0, static_cast<int>(playable_.size())))]
                  : playable_.front();
  // The override goes past both shuffle and the enabled flags; the check after it only requires
  // that the index exists in the list.
  if (trackOverRide != -1) first = trackOverRide;
  if (first < 0 || static_cast<std::size_t>(first) >= playlist->tracks.size()) {
    throw std::out_of_range("Track " + std::to_string(first) + " is not in playlist " + playlist->name());
  }
  m_CurrentTrackIdx = first;
  m_AudioSource->stop();
  m_AudioSource->setTime(0.0f);
  // A looping source would never run out, and onFrame would never move on to the next track.
  m_AudioSource->loop = false;
  start(playlist->tracks[static_cast<std::size_t>(first)]);
  m_IsPlaying = true;
  m_IsPaused = false;
  // Events come last, so listeners already see the new track and the playing state. Restarting the
  // same playlist raises no OnPlaylistChange.
  if (playlist != previous) OnPlaylistChange.invoke(*this);
  OnPlay.invoke(*this);
  OnTrackChange.invoke(*this);
}

void MusicPlayer::Play(const std::string& name) {
  AssetRef<Playlist> found = GetPlaylist(name);
  if (!found) throw std::runtime_error("Playlist " + name + " not found!");
  Play(found, -1);
}

// The first playlist with that name wins, empty slots are passed over, and null means not found;
// Play by name turns that null into an error.
AssetRef<Playlist> MusicPlayer::GetPlaylist(std::string_view name) const {
  for (const AssetRef<Playlist>& p : m_Playlists) {
    if (p && p->name() == name) return p;
  }
  return nullptr;
}

void MusicPlayer::Next() {
  if (!m_IsPlaying) return;
  Playlist& playlist = *m_CurrentPlaylist;
  std::vector<Track>& tracks = playlist.tracks;
  // The track being left counts as played whether it ended or was skipped, which is what the
  // shuffled choice below compares.
  if (Track* leaving = CurrentTrack()) ++leaving->Plays;
  m_AudioSource->stop();
  m_AudioSource->setTime(0.0f);
  playable_.clear();
  playlist.enabledTrackIndices(playable_);
  if (playable_.empty()) {
    Stop();
    return;
  }
  // With only one playable track the index stays as it is and the current track starts again.
  if (playable_.size() >= 2) {
    if (playlist.shuffle) {
      // A least-played enabled track other than the one just left, ties broken at random.
      candidates_.clear();
      int fewest = 0;
      for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i].enabled || static_cast<int>(i) == m_CurrentTrackIdx) continue;
        // A lower count empties the list and an equal one joins it. With counts 2, 1, 1, 2 and
        // track 0 just left, track 1 opens the list, track 2 joins and track 3 is passed over, so
        // the choice is between 1 and 2.
        if (candidates_.empty() || tracks[i].Plays < fewest) {
          candidates_.clear();
          fewest = tracks[i].Plays;
        }
        if (tracks[i].Plays == fewest) candidates_.push_back(static_cast<int>(i));
      }
      if (!candidates_.empty()) {
        m_CurrentTrackIdx =
            candidates_[static_cast<std::size_t>(engine().random().range(0, static_cast<int>(candidates_.size())))];
      }
    } else {
      const int count = static_cast<int>(tracks.size());
      // Steps before testing, so the current track is always left, and wraps at the end: of four
      // tracks, 3 leads to 0, and with track 1 off, 0 leads to 2. It ends because at least two
      // tracks are enabled here.
      do {
        m_CurrentTrackIdx = (m_CurrentTrackIdx + 1) % count;
      } while (!tracks[static_cast<std::size_t>(m_CurrentTrackIdx)].enabled);
    }
  }
  start(tracks[static_cast<std::size_t>(m_CurrentTrackIdx)]);
  OnTrackChange.invoke(*this);
  // Moving on during a pause also ends the pause, since the new track is already sounding.
  m_IsPlaying = true;
  m_IsPaused = false;
}

// Goes one place back in list order, shuffled or not, and from the first track to the last. Play
// counts are left alone.
void MusicPlayer::Previous() {
  if (!m_IsPlaying) return;
  const std::vector<Track>& tracks = m_CurrentPlaylist->tracks;
  if (tracks.empty()) return;
  m_CurrentTrackIdx = m_CurrentTrackIdx <= 0 ? static_cast<int>(tracks.size()) - 1 : m_CurrentTrackIdx - 1;
  m_AudioSource->stop();
  m_AudioSource->setTime(0.0f);
  start(tracks[static_cast<std::size_t>(m_CurrentTrackIdx)]);
  OnTrackChange.invoke(*this);
  m_IsPlaying = true;
  m_IsPaused = false;
}

void MusicPlayer::Stop() {
  if (!m_IsPlaying) return;
  m_AudioSource->stop();
  m_AudioSource->setTime(0.0f);
  // Raised before the flags change, so listeners still see the player as playing. The playlist and
  // the track index are kept.
  OnStop.invoke(*this);
  m_IsPlaying = false;
  m_IsPaused = false;
}

void MusicPlayer::Pause() {
  if (!m_IsPlaying) return;
  m_AudioSource->pause();
  OnPause.invoke(*this);
  // m_IsPlaying stays true, which lets Next and Previous work during a pause and UnPause tell a
  // pause from a stop.
  m_IsPaused = true;
}

void MusicPlayer::UnPause() {
  if (!m_IsPlaying || !m_IsPaused) return;
  m_AudioSource->unPause();
  OnUnpause.invoke(*this);
  m_IsPaused = false;
}

// Does nothing on a stopped player: m_IsPaused is false then, and Pause returns at once.
void MusicPlayer::PauseOrResume() {
  if (m_IsPaused) {
    UnPause();
  } else {
    Pause();
  }
}

void MusicPlayerTrackForcer::describe(Describer<MusicPlayerTrackForcer>& d) {
  d.summary("Starts the first playlist of the MusicPlayer beside it at a chosen track, before the first frame");
  d.field("startPlace", &MusicPlayerTrackForcer::startPlace)
      .doc("index of the first track to play, from 0, even in a shuffled playlist; -1: the player chooses");
}

void MusicPlayerTrackForcer::onStart() {
  myplayer = getComponent<MusicPlayer>();
  if (myplayer->m_Playlists.empty()) return;
  // If the player has already started this playlist by itself, it is started again at the chosen
  // track, and as the playlist is the same no OnPlaylistChange follows.
  myplayer->Play(myplayer->m_Playlists.front(), startPlace);
}

void WorldPlaylists::describe(Describer<WorldPlaylists>& d) {
  d.summary("A world's own playlists for the MusicPlayer on its object, in place of its template's")
      .field("playlists", &WorldPlaylists::playlists)
      .doc("the playlists the world's player plays and its panel lists, the first one first");
}

void WorldPlaylists::onCreate() {
  MusicPlayer* player = getComponent<MusicPlayer>();
  if (!player) {
    engine().log().error("WorldPlaylists on '" + object().path() + "' needs a MusicPlayer on its object");
    return;
  }
  // Its own copies, as the player makes of the template's.
  std::vector<AssetRef<Playlist>> copies;
  for (const AssetRef<Playlist>& p : playlists) {
    // Empty entries are left out, so the front of the new list is never null, which Play would
    // reject.
    if (p) copies.push_back(std::make_shared<Playlist>(*p));
  }
  // Asked before the lists are replaced. A player that was already sounding goes over to the first
  // new playlist; one that was not stays silent here.
  const bool playing = player->IsPlaying();
  player->setPlaylists(std::move(copies));
  if (playing && !player->Playlists().empty()) player->Play(player->Playlists().front(), -1);
}

}  // namespace fernway
