#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/asset.hpp"

namespace fernway {

// A mixer group: what a source's output is routed through. Its volume, in decibels, and those
// of the groups above it scale everything routed to it.
class AudioMixerGroup : public Asset {
 public:
  AudioMixerGroup(std::string name, AssetRef<AudioMixerGroup> parent)
      : Asset(std::move(name)), parent_(std::move(parent)) {}

  const AssetRef<AudioMixerGroup>& parent() const { return parent_; }
  float volume() const { return volumeDb_; }
  // Linear gain of this group and every group above it.
  float gain() const;

 private:
  friend class AudioMixer;
  AssetRef<AudioMixerGroup> parent_;
  float volumeDb_ = 0.0f;
};

// Groups under one "Master" group, and named parameters exposed to code, each the volume of one
// group in decibels (-80 dB is silence).
class AudioMixer : public Asset {
 public:
  static constexpr float kMinDb = -80.0f;
  static constexpr float kMaxDb = 20.0f;

  explicit AudioMixer(std::string name);

  const AssetRef<AudioMixerGroup>& master() const { return groups_.front(); }
  // A new group under `parent` (the master group when none is given).
  AssetRef<AudioMixerGroup> addGroup(std::string name, AssetRef<AudioMixerGroup> parent = nullptr);
  AssetRef<AudioMixerGroup> findGroup(std::string_view name) const;
  const std::vector<AssetRef<AudioMixerGroup>>& groups() const { return groups_; }

  // Exposes the group's volume under `parameter`; false when the group is not this mixer's.
  bool exposeVolume(std::string parameter, const AssetRef<AudioMixerGroup>& group, float initialDb = 0.0f);
  // Sets an exposed parameter, clamped to [kMinDb, kMaxDb]. False, changing nothing, when no
  // parameter has that name or the value is not a number.
  bool setFloat(std::string_view parameter, float decibels);
  // Reads an exposed parameter; false when there is none of that name.
  bool getFloat(std::string_view parameter, float& decibels) const;

 private:
  std::vector<AssetRef<AudioMixerGroup>> groups_;
  std::map<std::string, AssetRef<AudioMixerGroup>, std::less<>> parameters_;
};

// Linear gain of a level in decibels; kMinDb and below is silence.
float decibelsToGain(float decibels);

}  // namespace fernway
