/*
 * Fills and drives the music panel, either from the player's events or by polling it each frame.
 * The list, title and length pieces subscribe through MusicPlayerListener and must unsubscribe in
 * onDestroy, because their handlers hold a raw pointer to the piece. The slider and clock read the
 * position every frame instead. Control flows back to the player from row buttons and the end of a
 * slider drag, while track and shuffle toggles write straight into the shown playlist. Both lists
 * stack rows downwards from 0 and then set their own height to the total.
 */
#include "music/panels.hpp"

#include <cmath>

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/transform.hpp"

namespace fernway {

std::string musicTimeText(float seconds) {
  // NaN and infinity become 0 first, since lround has no defined result for them.
  const long s = std::isfinite(seconds) ? std::lround(seconds) : 0;
  // The remainder carries the sign of the dividend, so abs keeps a second minus out of the text:
  // -75 gives "-1:15".
  return fmt::format("{}:{:02d}", s / 60, static_cast<int>(std::abs(s % 60)));
}

namespace {

// The height of a row or list: the rect of its first image, control or text.
Vec2* rectOf(SceneObject& object) {
  // The first image or control in component order wins, and Text counts only when there is
  // neither. The returned pointer aims into the component itself, which is how setHeight can write
  // through it.
  for (const auto& c : object.components()) {
    if (auto* image = dynamic_cast<Image*>(c.get())) return &image->size;
    if (auto* control = dynamic_cast<UiControl*>(c.get())) return &control->size;
  }
  if (auto* text = object.getComponent<Text>()) return &text->size;
  return nullptr;
}

// Without a rect the height is 0, so the next row lands at the same y as this one.
float heightOf(SceneObject& object) {
  const Vec2* rect = rectOf(object);
  return rect ? rect->y : 0.0f;
}

void setHeight(SceneObject& object, float height) {
  if (Vec2* rect = rectOf(object)) rect->y = height;
}

// A copy of `row` under `list`, keeping its local layout, at (0, y, its own z).
SceneObject& placeRow(Engine& engine, const Template& row, Transform& list, float y) {
  SceneObject& copy = engine.instantiate(row.root());
  const float z = row.root().transform().localPosition().z;
  copy.transform().setParent(&list, false);
  copy.transform().setLocalPosition(Vec3(0.0f, y, z));
  return copy;
}

}  // namespace

// The member pointer picks which event of the player to join. The id returned by addListener is
// stored with the player and that pointer, because removal needs all three.
void MusicPlayerListener::listen(MusicPlayer& player, MusicPlayerEvent MusicPlayer::*event,
                                 void (*handler)(void*, MusicPlayer&), void* self) {
  const auto id = (player.*event).addListener([handler, self](MusicPlayer& mp) { handler(self, mp); });
  subscriptions_.push_back({&player, event, id});
}

// A player that is already gone is skipped, so piece and player may be destroyed in either order.
// Clearing the records makes a second call harmless.
void MusicPlayerListener::stopListening() {
  for (const Subscription& s : subscriptions_) {
    if (s.player) ((*s.player.get()).*(s.event)).removeListener(s.id);
  }
  subscriptions_.clear();
}

void PlaylistList::describe(Describer<PlaylistList>& d) {
  d.summary(
      "A column of rows, one per playlist of a player, built once when it starts; a row's button plays its playlist");
  d.field("musicPlayer", &PlaylistList::musicPlayer)
      .doc("the player whose playlists are listed")
      .field("playlist", &PlaylistList::playlist)
      .doc("the template of one row: its first Text shows the playlist's name, its first UiButton plays it");
}

void PlaylistList::onStart() {
  if (!playlist) throw MissingReference("Template");
  MusicPlayer& player = *musicPlayer.operator->();
  // y runs downwards: two rows of height 30 sit at 0 and -30, and y ends at -60, which gives the
  // list a height of 60.
  float y = 0.0f;
  for (const AssetRef<Playlist>& p : player.m_Playlists) {
    SceneObject& row = placeRow(engine(), *playlist, transform(), y);
    // An empty playlist slot still gets a row, with a blank name.
    if (auto* text = row.getComponentInChildren<Text>()) text->text = p ? p->name() : std::string();
    if (auto* button = row.getComponentInChildren<UiButton>()) {
      Ref<MusicPlayer> target = musicPlayer;
      // The captures are copies, not references into m_Playlists, so the button keeps its own
      // playlist even if the player's list is replaced later.
      button->onClick.addListener([target, p] {
        if (target) target.get()->Play(p, -1);
      });
    }
    y -= heightOf(row);
  }
  setHeight(object(), -y);
}

void TrackList::describe(Describer<TrackList>& d) {
  d.summary("The playing playlist's title, shuffle toggle and a row per track, rebuilt whenever the playlist changes");
  d.field("title", &TrackList::title)
      .doc("the Text that shows the playlist's name")
      .field("track", &TrackList::track)
      .doc(
          "the template of one row: its first Text shows the track's name, its first Toggle switches the track on "
          "or off")
      .field("shuffle", &TrackList::shuffle)
      .doc("the Toggle that shows and sets whether the shown playlist shuffles")
      .field("musicPlayer", &TrackList::musicPlayer)
      .doc("the player whose playlist changes rebuild the list");
}

// Only the subscription happens here; rows first appear when the player announces a playlist
// change.
void TrackList::onCreate() {
  if (!musicPlayer) return;
  listen(
      *musicPlayer.get(), &MusicPlayer::OnPlaylistChange,
      [](void* self, MusicPlayer& mp) { static_cast<TrackList*>(self)->PlaylistChange(mp); }, this);
}

void TrackList::PlaylistChange(MusicPlayer& player) {
  // Old rows go first, so even a change to a playlist that is not in the player's list leaves no
  // stale rows.
  for (const Ref<SceneObject>& row : rows_) {
    if (row) engine().destroy(*row.get());
  }
  rows_.clear();
  AssetRef<Playlist> shown;
  // The player hands out a raw pointer, so the matching entry is looked up to get a reference the
  // toggles' listeners can watch weakly.
  for (const AssetRef<Playlist>& p : player.m_Playlists) {
    if (p.get() == player.CurrentPlaylist()) shown = p;
  }
  if (!shown) return;
  title->text = shown->name();
  // The toggle follows only the playlist shown now.
  if (shuffleListener_) shuffle->onValueChanged.removeListener(shuffleListener_);
  shuffleListener_ = 0;
  // Set between removing the old listener and adding the new one, so any notification this raises
  // cannot write the new state into the previous playlist.
  shuffle->setIsOn(shown->shuffle);
  // Held weakly so that a toggle does not keep a playlist alive; once it is gone, toggling does
  // nothing.
  std::weak_ptr<Playlist> weak = shown;
  shuffleListener_ = shuffle->onValueChanged.addListener([weak](bool on) {
    if (auto p = weak.lock()) p->shuffle = on;
  });
  if (!track) throw MissingReference("Template");
  float y = 0.0f;
  for (std::size_t i = 0; i < shown->tracks.size(); ++i) {
    SceneObject& row = placeRow(engine(), *track, transform(), y);
    rows_.emplace_back(&row);
    if (auto* text = row.getComponentInChildren<Text>()) text->text = shown->tracks[i].name;
    if (auto* toggle = row.getComponentInChildren<Toggle>()) {
      toggle->setIsOn(shown->tracks[i].enabled);
      // The row remembers its track by position, and the bounds check covers a track list that has
      // shrunk since the row was built.
      toggle->onValueChanged.addListener([weak, i](bool on) {
        if (auto p = weak.lock(); p && i < p->tracks.size()) p->tracks[i].enabled = on;
      });
    }
    y -= heightOf(row);
  }
  setHeight(object(), -y);
}

void NowPlaying::describe(Describer<NowPlaying>& d) {
  d.summary("Shows on the Text of its object the playing track's name, or \"PAUSED\" or \"STOPPED\"");
  d.field("musicPlayer", &NowPlaying::musicPlayer).doc("the player it follows");
}

// Five events write to the same Text and the last one wins, so "PAUSED" stays until another of
// them fires.
void NowPlaying::onCreate() {
  m_Text = getComponent<Text>();
  if (!musicPlayer) return;
  MusicPlayer& mp = *musicPlayer.get();
  listen(
      mp, &MusicPlayer::OnPlay, [](void* self, MusicPlayer& p) { static_cast<NowPlaying*>(self)->OnPlay(p); }, this);
  listen(
      mp, &MusicPlayer::OnTrackChange,
      [](void* self, MusicPlayer& p) { static_cast<NowPlaying*>(self)->OnTrackChange(p); }, this);
  listen(
      mp, &MusicPlayer::OnUnpause, [](void* self, MusicPlayer& p) { static_cast<NowPlaying*>(self)->OnUnPause(p); },
      this);
  listen(
      mp, &MusicPlayer::OnPause, [](void* self, MusicPlayer& p) { static_cast<NowPlaying*>(self)->OnPause(p); }, this);
  listen(
      mp, &MusicPlayer::OnStop, [](void* self, MusicPlayer& p) { static_cast<NowPlaying*>(self)->OnStop(p); }, this);
}

void NowPlaying::OnPlay(MusicPlayer& mp) { m_Text->text = mp.CurrentTrackName(); }
void NowPlaying::OnTrackChange(MusicPlayer& mp) { m_Text->text = mp.CurrentTrackName(); }
void NowPlaying::OnUnPause(MusicPlayer& mp) { m_Text->text = mp.CurrentTrackName(); }
void NowPlaying::OnPause(MusicPlayer&) { m_Text->text = "PAUSED"; }
void NowPlaying::OnStop(MusicPlayer&) { m_Text->text = "STOPPED"; }

void Seek::describe(Describer<Seek>& d) {
  d.summary("Makes the Slider on its object follow the play position, and seeks to where the user lets go of it");
  d.field("musicPlayer", &Seek::musicPlayer)
      .doc("the player it follows and seeks")
      .method("OnEndDrag", &Seek::OnEndDrag);
}

void Seek::onCreate() {
  m_Slider = getComponent<Slider>();
  if (!m_Slider) return;
  // The listener checks this reference before calling, since the slider may outlive this
  // component.
  Ref<Seek> self = this;
  m_Slider->onDragEnd.addListener([self] {
    if (self) self.get()->OnEndDrag();
  });
}

void Seek::onFrame() {
  const MusicPlayer& mp = *musicPlayer.operator->();
  // Left alone while the user drags it, so the end of the drag seeks where the user let go.
  if (m_Slider->dragging()) return;
  // The value passes unscaled here and back in OnEndDrag, so the slider's range must match that of
  // the normalized playtime.
  m_Slider->setValue(mp.IsPlaying() ? mp.PlaytimeNormalized() : 0.0f);
}

void Seek::OnEndDrag() {
  const Slider* slider = m_Slider.get();
  if (!slider) throw MissingReference("Slider");
  musicPlayer->setPlaytimeNormalized(slider->value);
}

void TrackLength::describe(Describer<TrackLength>& d) {
  d.summary("Shows on the Text of its object the playing track's length as minutes and seconds");
  d.field("musicPlayer", &TrackLength::musicPlayer).doc("the player whose tracks it shows");
}

void TrackLength::onCreate() {
  m_Text = getComponent<Text>();
  // Set before the player check, so the text reads "0:00" even with no player assigned.
  if (m_Text) m_Text->text = "0:00";
  if (!musicPlayer) return;
  listen(
      *musicPlayer.get(), &MusicPlayer::OnTrackChange,
      [](void* self, MusicPlayer& p) { static_cast<TrackLength*>(self)->OnTrackChange(p); }, this);
}

void TrackLength::OnTrackChange(MusicPlayer& player) {
  if (!m_Text) return;
  const Track* t = player.CurrentTrack();
  // No current track, or one without a clip, counts as 0 seconds and shows "0:00".
  m_Text->text = musicTimeText(t ? t->Length() : 0.0f);
}

void CurrentTime::describe(Describer<CurrentTime>& d) {
  d.summary("Shows on the Text of its object the play position as minutes and seconds, \"0:00\" when stopped");
  d.field("musicPlayer", &CurrentTime::musicPlayer).doc("the player whose position it shows");
}

void CurrentTime::onCreate() { m_Text = getComponent<Text>(); }

// Polled rather than event-driven, because the position moves on without any announcement; 75.4 s
// shows as "1:15".
void CurrentTime::onFrame() {
  const MusicPlayer& mp = *musicPlayer.operator->();
  m_Text->text = mp.IsPlaying() ? musicTimeText(mp.Playtime()) : std::string("0:00");
}

void MusicVolumeControl::describe(Describer<MusicVolumeControl>& d) {
  d.summary("Sets the music volume on an audio mixer from a control bound to SetMusicVolume or SetMusicLevel");
  d.field("m_MasterMixer", &MusicVolumeControl::m_MasterMixer)
      .doc("the mixer that holds the music's volume")
      .field("m_MusicVolumeParameter", &MusicVolumeControl::m_MusicVolumeParameter)
      .doc("name of the mixer's exposed volume parameter, in decibels")
      .method("SetMusicVolume", &MusicVolumeControl::SetMusicVolume)
      .method("SetMusicLevel", &MusicVolumeControl::SetMusicLevel);
}

// The value reaches the mixer unclamped; limits are applied only in SetMusicLevel. An unknown
// parameter name is logged with the object's path and does not throw.
void MusicVolumeControl::SetMusicVolume(float attenuation) {
  if (!m_MasterMixer) throw MissingReference("AudioMixer");
  if (m_MasterMixer->setFloat(m_MusicVolumeParameter, attenuation)) {
    engine().log().info(fmt::format("Music volume {:.1f} dB", attenuation));
  } else {
    engine().log().error("MusicVolumeControl on '" + object().path() + "': the mixer exposes no parameter '" +
                         m_MusicVolumeParameter + "'");
  }
}

void MusicVolumeControl::SetMusicLevel(float level) {
  // Level 1 gives 0 dB, 0.5 about -6 dB and 0.1 gives -20 dB; levels above 1 are capped at 0 dB.
  // Zero, negative, NaN and infinite levels take the mixer's minimum, as the logarithm has no
  // usable value for them.
  const float db =
      level > 0.0f && std::isfinite(level) ? 20.0f * std::log10(std::min(level, 1.0f)) : AudioMixer::kMinDb;
  // A tiny positive level can still fall below the mixer's minimum, so the result is raised to it.
  SetMusicVolume(std::max(db, AudioMixer::kMinDb));
}

}  // namespace fernway
