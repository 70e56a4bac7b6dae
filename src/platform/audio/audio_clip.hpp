#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/core/asset.hpp"
#include "platform/core/result.hpp"

namespace fernway {

// A sound: float samples in [-1, 1], channels interleaved. Immutable once made, so a backend can
// upload it once.
class AudioClip : public Asset {
 public:
  AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate);

  std::span<const float> samples() const { return samples_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  // Samples per channel.
  std::size_t frames() const { return samples_.size() / static_cast<std::size_t>(channels_); }
  // Seconds.
  double length() const { return static_cast<double>(frames()) / sampleRate_; }

 private:
  std::vector<float> samples_;
  int channels_;
  int sampleRate_;
};

// Reads a WAV, OGG or FLAC file (anything libsndfile reads). The clip is named after the file's
// stem. A missing, unreadable or unsupported file is an error naming the file as `shownName`
// (its path in the content folder), or as `path` when that is empty.
Result<AssetRef<AudioClip>> loadAudioClip(const std::string& path, const std::string& shownName = {});

}  // namespace fernway
