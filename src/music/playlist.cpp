/*
 * Collects the positions of playable tracks, so each result indexes `tracks` itself and stays
 * usable as a track number.
 */
#include "music/playlist.hpp"

namespace fernway {

std::vector<int> Playlist::EnabledTrackIndices() const {
  std::vector<int> indices;
  enabledTrackIndices(indices);
  return indices;
}

void Playlist::enabledTrackIndices(std::vector<int>& out) const {
  out.clear();
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].enabled && tracks[i].clip) out.push_back(static_cast<int>(i));
  }
}

}  // namespace fernway
