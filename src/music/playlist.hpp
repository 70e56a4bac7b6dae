#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_clip.hpp"
#include "platform/core/asset.hpp"

namespace fernway {

// One entry of a playlist: a named clip the user can switch off.
struct Track {
  std::string name = "New Track";
  AssetRef<AudioClip> clip;
  bool enabled = true;
  int Plays = 0;  // times the player moved on from it since its playlist was last started

  Track() = default;
  Track(AssetRef<AudioClip> aClip, std::string aName) : name(std::move(aName)), clip(std::move(aClip)) {}

  // The clip's length in seconds; 0 without a clip.
  float Length() const { return clip ? static_cast<float>(clip->length()) : 0.0f; }
  const std::string& ToString() const { return name; }
};

// Tracks in play order, played in order or shuffled. Its name (the asset's) is its key for
// lookup and the title panels show. An assets file defines playlists; a player plays its own
// copies of them.
class Playlist : public Asset {
 public:
  std::vector<Track> tracks;
  bool shuffle = false;

  Playlist() : Asset("New Playlist") {}
  explicit Playlist(std::string aName) : Asset(std::move(aName)) {}
  Playlist(std::string aName, std::vector<Track> theTracks, bool shouldShuffle)
      : Asset(std::move(aName)), tracks(std::move(theTracks)), shuffle(shouldShuffle) {}

  // The indices, ascending, of the tracks that are enabled and have a clip.
  std::vector<int> EnabledTrackIndices() const;
  // The same, written into `out` (no allocation once it has grown).
  void enabledTrackIndices(std::vector<int>& out) const;
};

}  // namespace fernway
