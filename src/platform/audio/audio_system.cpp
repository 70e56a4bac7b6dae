/*
 * Turns the state of sources and cues into a list of voices once a frame, hands it to the backend
 * and then moves every unpaused position on. Sources stay registered while silent and leave the
 * list once their component is gone; cues belong to no component and are kept here until they end
 * or a scene unloads. The constructor and setBackend() keep `backend_` filled, with a
 * NullAudioBackend when there is no other, so it is used unchecked. Changes to the spatial
 * settings go through setSpatial().
 */
#include "platform/audio/audio_system.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.hpp"

namespace fernway {

namespace {

// std::clamp would let NaN through, so values that are not finite take the fallback.
float sane(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }

struct Placement {
  float attenuation = 1.0f;
  Vec3 direction{0.0f, 0.0f, 1.0f};
  float distance = 0.0f;
};

// Inverse-distance fall-off, flat inside minDistance and beyond maxDistance; the direction bends
// from straight ahead towards the source as the blend goes from 0 (not positional) to 1.
Placement place(const Vec3& relative, float blend, float minDistance, float maxDistance) {
  blend = sane(blend, 0.0f, 1.0f, 0.0f);
  // `near` stays above 0 and `far` is at least `near`, because std::clamp below needs its bounds
  // in order and the distance it returns is a divisor.
  const float near = std::max(std::isfinite(minDistance) ? minDistance : 1.0f, 1e-3f);
  const float far = std::max(std::isfinite(maxDistance) ? maxDistance : near, near);
  const float d = glm::length(relative);
  Placement p;
  // At 4 m with near 1 and far 500, a blend of 1 gives 0.25, and a blend of 0.5 gives 1 + 0.5 *
  // (0.25 - 1) = 0.625.
  p.attenuation = 1.0f + blend * (near / std::clamp(d, near, far) - 1.0f);
  const Vec3 toward = d > 1e-6f ? relative / d : kForward;
  const Vec3 bent = kForward + blend * (toward - kForward);
  const float len = glm::length(bent);
  // A source straight behind at a blend of 0.5 cancels out to a zero vector, which has no
  // direction, so it counts as ahead.
  p.direction = len > 1e-4f ? bent / len : kForward;
  p.distance = std::isfinite(d) ? blend * d : 0.0f;
  return p;
}

float groupGain(const AssetRef<AudioMixerGroup>& group) { return group ? group->gain() : 1.0f; }

}  // namespace

AudioSystem::AudioSystem() : backend_(std::make_unique<NullAudioBackend>()) {}
AudioSystem::~AudioSystem() = default;

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
  // setSpatial() skips settings that have not changed, so a new backend must be given the current
  // ones here.
  backend_->configure(spatial_);
}

void AudioSystem::setSpatial(const SpatialSettings& settings) {
  if (settings == spatial_) return;
  spatial_ = settings;
  backend_->configure(spatial_);
}

void AudioSystem::setHrtf(bool on) {
  SpatialSettings s = spatial_;
  s.hrtf = on;
  setSpatial(s);
}

void AudioSystem::setReverb(Reverb reverb, float level) {
  // Works on a copy, so the other settings are kept and setSpatial() can still compare the new
  // with the old.
  SpatialSettings s = spatial_;
  s.reverb = reverb;
  s.reverbLevel = sane(level, 0.0f, 1.0f, 1.0f);
  setSpatial(s);
}

// Callers pass 0 for time and frame, which are stamped here. The history check is repeated because
// playCue() calls without asking first. One entry goes in per call, so dropping one is enough to
// stay within the capacity.
void AudioSystem::record(Engine& engine, PlayRecord entry) {
  if (!keepHistory_) return;
  entry.time = engine.time().time;
  entry.frame = engine.time().frameCount;
  history_.push_back(std::move(entry));
  if (history_.size() > kHistoryCapacity) history_.pop_front();
}

void AudioSystem::addSource(AudioSource& source) {
  // A second entry for the same source would list its voices twice and advance its positions at
  // double speed.
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.emplace_back(source);
}

void AudioSystem::addListener(AudioListener& listener) {
  // Removing first moves a listener that is already known to the end of the list, where listener()
  // looks, and avoids a duplicate.
  removeListener(listener);
  listeners_.emplace_back(listener);
}

void AudioSystem::removeListener(AudioListener& listener) {
  std::erase_if(listeners_, [&](const Ref<AudioListener>& l) { return !l || l == &listener; });
}

AudioSystem::Listener AudioSystem::listener() {
  std::erase_if(listeners_, [](const Ref<AudioListener>& l) { return !l; });
  if (listeners_.empty()) return {};
  const Transform& t = listeners_.back()->transform();
  return {t.position(), t.rotation()};
}

void AudioSystem::collectVoices() {
  voices_.clear();
  std::erase_if(sources_, [](const Ref<AudioSource>& s) { return !s; });
  const Listener ear = listener();
  const Quat toListener = glm::inverse(ear.rotation);
  // The listener's position is subtracted before its rotation is undone; the other way round, the
  // offset would be turned about the world origin.
  auto relative = [&](const Vec3& world) { return toListener * (world - ear.position); };

  for (const Ref<AudioSource>& ref : sources_) {
    const AudioSource* source = ref.get();
    if (!source || (!source->main_ && source->oneShots_.empty())) continue;
    const AudioSource& s = *source;
    // Mute only zeroes the gain: the voice is still listed, and advance() still moves its
    // position.
    const float base = s.mute ? 0.0f : sane(s.volume, 0.0f, 1.0f, 0.0f) * groupGain(s.outputAudioMixerGroup);
    const float pitch = sane(s.pitch, 0.0f, 3.0f, 1.0f);
    const Placement p = place(relative(s.transform().position()), s.spatialBlend, s.minDistance, s.maxDistance);
    auto add = [&](const AudioSource::Playing& playing, bool loop) {
      voices_.push_back({playing.voice, playing.clip, playing.position, loop, s.paused_,
                         base * playing.volumeScale * p.attenuation, pitch, p.direction, p.distance});
    };
    if (s.main_) add(*s.main_, s.loop);
    for (const auto& shot : s.oneShots_) add(shot, false);
  }
  for (const Cue& c : cues_) {
    const Placement p = place(relative(c.position), c.spatialBlend, c.minDistance, c.maxDistance);
    voices_.push_back({c.voice, c.clip, c.offset, false, false, c.volume * groupGain(c.group) * p.attenuation, c.pitch,
                       p.direction, p.distance});
  }
}

void AudioSystem::advance(double seconds) {
  // True when a clip played once has reached its end.
  auto run = [](double& position, const AudioClip& clip, double step, bool loop) {
    position += step;
    const double length = clip.length();
    if (position < length) return false;
    // A looping clip of zero length ends as well, since fmod by 0 would give NaN. Otherwise 1.9
    // plus 0.3 in a 2 s loop goes on at 0.2.
    if (!loop || length <= 0.0) return true;
    position = std::fmod(position, length);
    return false;
  };
  for (const Ref<AudioSource>& ref : sources_) {
    AudioSource* s = ref.get();
    if (!s || s->paused_) continue;
    // The same pitch limits as in collectVoices(), so the position kept here moves at the speed
    // the backend was given. A pitch of 0 holds the clip in place.
    const double step = seconds * sane(s->pitch, 0.0f, 3.0f, 1.0f);
    if (s->main_ && run(s->main_->position, *s->main_->clip, step, s->loop)) s->main_.reset();
    std::erase_if(s->oneShots_,
                  [&](AudioSource::Playing& shot) { return run(shot.position, *shot.clip, step, false); });
  }
  std::erase_if(cues_, [&](Cue& c) { return run(c.offset, *c.clip, seconds * c.pitch, false); });
}

void AudioSystem::afterRender(Engine& engine) {
  const float dt = engine.time().deltaTime;
  // Rendering comes before advancing, so a new sound is handed over at its very start, and one
  // that ends in this frame is still rendered for its last stretch.
  collectVoices();
  backend_->render(voices_, dt);
  advance(dt);
}

void AudioSystem::sceneUnloading(Engine&, Scene&) { cues_.clear(); }

void playCue(Engine& engine, const AssetRef<SoundCue>& cue, const Vec3& worldPosition) {
  if (!cue || cue->clips.empty()) return;
  Random& random = engine.random();
  const AssetRef<AudioClip> clip =
      cue->clips[static_cast<std::size_t>(random.range(0, static_cast<int>(cue->clips.size())))];
  // Bounded once here, because collectVoices() and advance() use a cue's volume and pitch as they
  // are.
  const float volume = sane(random.range(cue->minVolume, cue->maxVolume), 0.0f, 1.0f, 0.0f);
  const float pitch = sane(random.range(cue->minPitch, cue->maxPitch), 0.0f, 3.0f, 1.0f);
  // Checked only after the draws, so an empty entry in the cue uses up as many random draws as one
  // that plays.
  if (!clip) return;
  AudioSystem& audio = engine.system<AudioSystem>();
  audio.cues_.push_back({clip, cue->outputAudioMixerGroup, worldPosition, 0.0, volume, pitch, cue->spatialBlend,
                         cue->minDistance, cue->maxDistance, audio.nextVoice()});
  audio.record(engine, {PlayRecord::Kind::Cue, clip, {}, worldPosition, 0.0, 0, volume, pitch});
}

}  // namespace fernway
