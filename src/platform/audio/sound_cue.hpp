#pragma once

#include <vector>

#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_mixer.hpp"

namespace fernway {

// A designer-chosen set of clips played once at a world position: each play picks one clip and a
// volume and pitch within the ranges (both bounds included). Played by playCue (audio_system.hpp).
class SoundCue : public Asset {
 public:
  using Asset::Asset;

  std::vector<AssetRef<AudioClip>> clips;
  float minVolume = 1.0f;
  float maxVolume = 1.0f;
  float minPitch = 1.0f;
  float maxPitch = 1.0f;
  float spatialBlend = 1.0f;
  float minDistance = 1.0f;
  float maxDistance = 50.0f;
  AssetRef<AudioMixerGroup> outputAudioMixerGroup;
};

}  // namespace fernway
