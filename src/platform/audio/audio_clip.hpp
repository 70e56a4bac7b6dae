#pragma once

#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/core/asset.hpp"
#include "platform/core/result.hpp"

namespace fernway {

// A sound: float samples in [-1, 1], channels interleaved. Immutable once made, so a backend can
// upload it once. A long synthesised clip can be made on demand: its length is known at once, and
// its samples are made by the first caller that needs them, on whichever thread that is (any other
// caller waits for them), so they are the same whoever makes them.
class AudioClip : public Asset {
 public:
  using Maker = std::function<std::vector<float>()>;

  AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate);
  // `make` returns frames x channels samples.
  AudioClip(std::string name, std::size_t frames, int channels, int sampleRate, Maker make);

  std::span<const float> samples() const {
    makeSamples();
    return samples_;
  }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  // Samples per channel.
  std::size_t frames() const { return frames_; }
  // Seconds.
  double length() const { return static_cast<double>(frames()) / sampleRate_; }

  // Makes the samples of a clip made on demand, unless they are made; safe from any thread.
  void makeSamples() const;
  bool madeOnDemand() const { return onDemand_; }

  // What the sound means, in a few words ("a robin sings"), shown as a caption wherever it plays;
  // empty for a sound that tells nothing (wind, a click). Set by the content, not by players.
  std::string caption;

 private:
  mutable std::once_flag made_;
  mutable Maker make_;
  mutable std::vector<float> samples_;
  std::size_t frames_;
  int channels_;
  int sampleRate_;
  bool onDemand_;
};

// Reads a WAV, OGG or FLAC file (anything libsndfile reads). The clip is named after the file's
// stem. A missing, unreadable or unsupported file is an error naming the file as `shownName`
// (its path in the content folder), or as `path` when that is empty.
Result<AssetRef<AudioClip>> loadAudioClip(const std::string& path, const std::string& shownName = {});

}  // namespace fernway
