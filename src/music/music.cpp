/*
 * Registers the music player, the components that set up its playlists and its panels; a new music
 * component needs a line here to be registered with them.
 */
#include "music/music.hpp"

#include "music/music_player.hpp"
#include "music/panels.hpp"
#include "platform/core/reflection.hpp"

namespace fernway {

void registerMusicComponents(ComponentRegistry& registry) {
  registry.add<MusicPlayer>();
  registry.add<MusicPlayerTrackForcer>();
  registry.add<WorldPlaylists>();
  registry.add<PlaylistList>();
  registry.add<TrackList>();
  registry.add<NowPlaying>();
  registry.add<Seek>();
  registry.add<TrackLength>();
  registry.add<CurrentTime>();
  registry.add<MusicVolumeControl>();
}

}  // namespace fernway
