#include "music/music.hpp"

#include "music/music_player.hpp"
#include "platform/core/reflection.hpp"

namespace fernway {

void registerMusicComponents(ComponentRegistry& registry) {
  registry.add<MusicPlayer>();
  registry.add<MusicPlayerTrackForcer>();
}

}  // namespace fernway
