/*
 * Keeps what a source plays as plain state: one optional main clip, a list of one-shots and a
 * pause flag over both. play() and playOneShot() set that state and register the source;
 * AudioSystem reads it each frame to build voices, moves the positions on and drops what has
 * ended. Both starters return early without a clip, so later code uses an entry's clip unchecked.
 */
#include "platform/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

AudioSystem& AudioSource::system() { return engine().system<AudioSystem>(); }

// Registers the source as well: onCreate() does so only in a live scene, so a source created
// before that joins at its first start.
bool AudioSource::canPlay(const char* what) {
  if (object().scene().live() && isActiveAndEnabled()) {
    system().addSource(*this);
    return true;
  }
  engine().log().warning(
      fmt::format("AudioSource.{} on '{}': the source is inactive or disabled, nothing plays", what, object().path()));
  return false;
}

void AudioSource::play() {
  if (!canPlay("play")) return;
  paused_ = false;
  // Reset before the clip check, so play() without a clip still ends the old one.
  main_.reset();
  if (!clip) return;
  AudioSystem& s = system();
  main_ = Playing{clip, 0.0, 1.0f, s.nextVoice()};
  if (s.keepsHistory()) {
    s.record(engine(), {PlayRecord::Kind::Play, clip, object().path(), transform().position(), 0.0, 0, volume, pitch});
  }
  if (!mute) s.announce({clip->caption, transform().position(), spatialBlend > 0.5f});
}

void AudioSource::stop() {
  main_.reset();
  oneShots_.clear();
  paused_ = false;
}

void AudioSource::pause() {
  // Ignored when nothing plays; otherwise the flag would hold back the next one-shot, since
  // playOneShot() does not clear it.
  if (main_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::unPause() { paused_ = false; }

void AudioSource::playOneShot(AssetRef<AudioClip> shot, float volumeScale) {
  if (!shot || !canPlay("playOneShot")) return;
  const float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
  AudioSystem& s = system();
  oneShots_.push_back({shot, 0.0, scale, s.nextVoice()});
  if (s.keepsHistory()) {
    s.record(engine(),
             {PlayRecord::Kind::OneShot, shot, object().path(), transform().position(), 0.0, 0, volume * scale, pitch});
  }
  if (!mute) s.announce({shot->caption, transform().position(), spatialBlend > 0.5f});
}

float AudioSource::time() const { return main_ ? static_cast<float>(main_->position) : 0.0f; }

void AudioSource::setTime(float seconds) {
  if (!main_ || !std::isfinite(seconds)) return;
  main_->position = std::clamp(static_cast<double>(seconds), 0.0, main_->clip->length());
  main_->voice = system().nextVoice();
}

bool AudioSource::isPlaying() const { return main_.has_value() && !paused_; }

void AudioSource::onCreate() {
  if (object().scene().live()) system().addSource(*this);
}

void AudioSource::onEnable() {
  if (playOnCreation && !isPlaying()) play();
}

void AudioSource::onDisable() { stop(); }

void AudioListener::onEnable() { engine().system<AudioSystem>().addListener(*this); }
void AudioListener::onDisable() { engine().system<AudioSystem>().removeListener(*this); }

}  // namespace fernway
