/*
 * Stores volumes in decibels and works out linear gain on demand. The constructor creates the
 * master group first; master() relies on that position, and addGroup falls back to it. Parameters
 * refer to the group itself, so a change through setFloat shows in the next gain() call.
 */
#include "platform/audio/audio_mixer.hpp"

#include <algorithm>
#include <cmath>

namespace fernway {

float decibelsToGain(float decibels) {
  // Written as a negated comparison so that NaN also ends up as silence.
  if (!(decibels > AudioMixer::kMinDb)) return 0.0f;
  // 20 dB gives a factor of 10, and -20 dB gives 0.1.
  return std::pow(10.0f, std::min(decibels, AudioMixer::kMaxDb) / 20.0f);
}

float AudioMixerGroup::gain() const {
  float g = decibelsToGain(volumeDb_);
  // Factors multiply up the chain: -20 dB under a parent at -20 dB gives 0.01, and one silent
  // ancestor silences everything below it.
  for (const AudioMixerGroup* p = parent_.get(); p; p = p->parent_.get()) g *= decibelsToGain(p->volumeDb_);
  return g;
}

AudioMixer::AudioMixer(std::string name) : Asset(std::move(name)) {
  groups_.push_back(std::make_shared<AudioMixerGroup>("Master", nullptr));
}

AssetRef<AudioMixerGroup> AudioMixer::addGroup(std::string name, AssetRef<AudioMixerGroup> parent) {
  // A parent from another mixer is replaced by this mixer's master.
  if (!parent || std::find(groups_.begin(), groups_.end(), parent) == groups_.end()) parent = master();
  groups_.push_back(std::make_shared<AudioMixerGroup>(std::move(name), std::move(parent)));
  return groups_.back();
}

AssetRef<AudioMixerGroup> AudioMixer::findGroup(std::string_view name) const {
  for (const auto& g : groups_) {
    if (g->name() == name) return g;
  }
  return nullptr;
}

bool AudioMixer::exposeVolume(std::string parameter, const AssetRef<AudioMixerGroup>& group, float initialDb) {
  // An empty group fails here too, as groups_ holds none, so the dereference below is valid.
  if (std::find(groups_.begin(), groups_.end(), group) == groups_.end()) return false;
  parameters_[std::move(parameter)] = group;
  group->volumeDb_ = std::isfinite(initialDb) ? std::clamp(initialDb, kMinDb, kMaxDb) : 0.0f;
  return true;
}

bool AudioMixer::setFloat(std::string_view parameter, float decibels) {
  const auto it = parameters_.find(parameter);
  // Infinities pass this check and are clamped to the nearest limit.
  if (it == parameters_.end() || std::isnan(decibels)) return false;
  it->second->volumeDb_ = std::clamp(decibels, kMinDb, kMaxDb);
  return true;
}

bool AudioMixer::getFloat(std::string_view parameter, float& decibels) const {
  const auto it = parameters_.find(parameter);
  if (it == parameters_.end()) return false;
  decibels = it->second->volumeDb_;
  return true;
}

}  // namespace fernway
