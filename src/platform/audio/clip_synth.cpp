/*
 * Builds mono clips sample by sample from sines and seeded noise. Each maker turns its length into
 * a frame count, fills a vector of floats, shapes it and passes it to mono(), which attaches the
 * common rate. One-shot sounds get faded ends, while the ambience beds are generated a little too
 * long and folded by closeLoop so that they repeat without a seam. The beds are normalised last,
 * because filtering and swells change the peak. No state is kept between calls.
 */
#include "platform/audio/clip_synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/random.hpp"

namespace fernway {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kFadeSeconds = 0.005;

// Rounds to the nearest frame, so 0.5 s gives 24000. Zero, negative, infinite and NaN lengths give
// 0, which leads to an empty clip.
std::size_t framesFor(float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0f) return 0;
  return static_cast<std::size_t>(std::lround(static_cast<double>(seconds) * kSynthRate));
}

// Linear fade over the first and last few milliseconds.
void fadeEnds(std::vector<float>& s) {
  // 0.005 s at 48000 Hz is 240 samples. Half the clip is the limit, so the two fades never
  // overlap; with fewer than two samples the fade is 0 and the division below is never reached.
  const std::size_t fade = std::min(s.size() / 2, static_cast<std::size_t>(kFadeSeconds * kSynthRate));
  for (std::size_t i = 0; i < fade; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(fade);
    s[i] *= g;
    s[s.size() - 1 - i] *= g;
  }
}

AssetRef<AudioClip> mono(std::string name, std::vector<float> samples) {
  return std::make_shared<AudioClip>(std::move(name), std::move(samples), 1, kSynthRate);
}

// Noise through a one-pole low-pass; `cutoff` in Hz.
std::vector<float> filteredNoise(std::size_t frames, float cutoff, std::uint64_t seed) {
  Random random(seed);
  // The step that gives the filter its cutoff: 400 Hz gives about 0.051 and 3000 Hz about 0.325,
  // so a low cutoff follows the noise more slowly and also comes out quieter. Callers normalise
  // afterwards.
  const float a = 1.0f - static_cast<float>(std::exp(-kTwoPi * cutoff / kSynthRate));
  std::vector<float> out(frames);
  float y = 0.0f;
  for (float& v : out) {
    y += a * (random.range(-1.0f, 1.0f) - y);
    v = y;
  }
  return out;
}

// Scales so that the loudest sample, of either sign, lands on `amplitude`. Silent or empty input
// is left as it is, since there is no peak to divide by.
void normalise(std::vector<float>& s, float amplitude) {
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::abs(v));
  if (peak <= 0.0f) return;
  for (float& v : s) v *= amplitude / peak;
}

// Makes `frames` samples loop: `extra` samples generated past the end are cross-faded into the
// start, so sample frames-1 is followed by what followed it in the generated signal.
std::vector<float> closeLoop(std::vector<float> s, std::size_t frames) {
  // The input must hold at least `frames` samples, as the subtraction is unsigned. Callers keep
  // the surplus to a quarter of the loop, so the samples read past the end are never ones already
  // blended.
  const std::size_t extra = s.size() - frames;
  for (std::size_t i = 0; i < extra; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(extra);
    // At i = 0 the result is wholly s[frames], the true successor of the last kept sample; the
    // weight then moves over to the original start.
    s[i] = s[i] * t + s[frames + i] * (1.0f - t);
  }
  s.resize(frames);
  return s;
}

// Slow swells with a whole number of cycles over the loop, so they join at the seam too.
float swell(std::size_t i, std::size_t frames, int cycles, float depth) {
  const double phase = kTwoPi * cycles * static_cast<double>(i) / static_cast<double>(frames);
  // The gain stays between 1 - depth and 1: a depth of 0.6 swings from 0.4 to 1.
  return static_cast<float>(1.0 - depth * 0.5 * (1.0 + std::sin(phase)));
}

AssetRef<AudioClip> ambience(std::string name, float seconds, float amplitude, std::uint64_t seed, float cutoff,
                             int swellCycles, float depth) {
  const std::size_t frames = framesFor(seconds);
  // The cross-fade lasts a quarter of a second, 12000 samples, or a quarter of the loop when that
  // is shorter.
  const std::size_t extra = std::min(frames / 4, static_cast<std::size_t>(kSynthRate / 4));
  std::vector<float> s = filteredNoise(frames + extra, cutoff, seed);
  s = closeLoop(std::move(s), frames);
  // Swells are applied after the loop is closed, because their cycles are counted over the final
  // length.
  for (std::size_t i = 0; i < frames; ++i) s[i] *= swell(i, frames, swellCycles, depth);
  normalise(s, amplitude);
  return mono(std::move(name), std::move(s));
}

}  // namespace

AssetRef<AudioClip> makeTone(std::string name, float frequency, float seconds, float amplitude) {
  return makeChirp(std::move(name), frequency, frequency, seconds, amplitude);
}

AssetRef<AudioClip> makeChirp(std::string name, float fromFrequency, float toFrequency, float seconds,
                              float amplitude) {
  const std::size_t frames = framesFor(seconds);
  std::vector<float> s(frames);
  double phase = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    // Reaches exactly 1 on the last sample, so the sweep ends on its target. A single frame would
    // divide by zero.
    const double t = frames > 1 ? static_cast<double>(i) / static_cast<double>(frames - 1) : 0.0;
    const double f = fromFrequency + (toFrequency - fromFrequency) * t;
    s[i] = amplitude * static_cast<float>(std::sin(phase));
    // The phase is summed step by step because the frequency moves. Taking sin(2 pi f t) with the
    // changing f would overshoot: a 1000 to 2000 Hz sweep would end sounding at 3000 Hz.
    phase += kTwoPi * f / kSynthRate;
  }
  fadeEnds(s);
  return mono(std::move(name), std::move(s));
}

AssetRef<AudioClip> makeNoiseBurst(std::string name, float seconds, float amplitude, std::uint64_t seed) {
  const std::size_t frames = framesFor(seconds);
  Random random(seed);
  std::vector<float> s(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const float decay = 1.0f - static_cast<float>(i) / static_cast<float>(frames);
    // Squaring the decay makes the burst drop quickly: halfway through it is at a quarter of its
    // amplitude.
    s[i] = amplitude * decay * decay * random.range(-1.0f, 1.0f);
  }
  fadeEnds(s);
  return mono(std::move(name), std::move(s));
}

AssetRef<AudioClip> makeMelody(std::string name, const std::vector<Note>& notes, float beatsPerMinute,
                               float amplitude) {
  // 120 beats a minute give 0.5 s a beat. A tempo of zero or below makes every note empty, and so
  // the clip.
  const float beatSeconds = beatsPerMinute > 0.0f ? 60.0f / beatsPerMinute : 0.0f;
  std::vector<float> s;
  for (const Note& n : notes) {
    const std::size_t frames = framesFor(n.beats * beatSeconds);
    // A rest takes up its full time as silence, and must be caught before its -1 is read as a
    // pitch.
    if (n.midi == Note::kRest) {
      s.insert(s.end(), frames, 0.0f);
      continue;
    }
    const double f = 440.0 * std::pow(2.0, (n.midi - 69) / 12.0);
    std::vector<float> note(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      // A plucked shape: quick attack, exponential decay.
      const double t = static_cast<double>(i) / kSynthRate;
      note[i] = amplitude * static_cast<float>(std::exp(-3.0 * t) * std::sin(kTwoPi * f * t));
    }
    // Each note is faded on its own: after one second the decay still leaves about 5%, enough to
    // click where the next note begins.
    fadeEnds(note);
    s.insert(s.end(), note.begin(), note.end());
  }
  return mono(std::move(name), std::move(s));
}

AssetRef<AudioClip> makeWind(std::string name, float seconds, float amplitude, std::uint64_t seed) {
  return ambience(std::move(name), seconds, amplitude, seed, 400.0f, 3, 0.6f);
}

AssetRef<AudioClip> makeStream(std::string name, float seconds, float amplitude, std::uint64_t seed) {
  // Four ripples a second, cut to a whole number so the loop still joins: 10 s gets 40.
  return ambience(std::move(name), seconds, amplitude, seed, 3000.0f, std::max(1, static_cast<int>(seconds * 4.0f)),
                  0.3f);
}

AssetRef<AudioClip> makeFalls(std::string name, float seconds, float amplitude, std::uint64_t seed) {
  return ambience(std::move(name), seconds, amplitude, seed, 1800.0f, std::max(1, static_cast<int>(seconds / 2.0f)),
                  0.12f);
}

AssetRef<AudioClip> makeSurf(std::string name, float seconds, int waves, float amplitude, std::uint64_t seed) {
  const std::size_t frames = framesFor(seconds);
  if (frames == 0) return mono(std::move(name), {});
  waves = std::max(1, waves);
  const std::size_t extra = std::min(frames / 4, static_cast<std::size_t>(kSynthRate / 4));
  const std::vector<float> body = closeLoop(filteredNoise(frames + extra, 500.0f, seed), frames);
  // The next seed gives the foam its own noise; with the same one it would follow the body.
  const std::vector<float> foam = closeLoop(filteredNoise(frames + extra, 5000.0f, seed + 1), frames);
  // The wave's loudness over its own time (0..1): a quick break, then a long ebb; the same at
  // both ends of each wave, so the waves and the loop join.
  auto wave = [](double t) {
    constexpr double kBreak = 0.18;
    if (t < kBreak) return t / kBreak;
    // The exponential alone would end near 0.017; the linear factor brings it to 0 at t = 1, where
    // the next wave starts. Both branches give 1 at the break.
    return std::exp(-(t - kBreak) * 5.0) * (1.0 - (t - kBreak) / (1.0 - kBreak));
  };
  std::vector<float> s(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = std::fmod(static_cast<double>(i) * waves / static_cast<double>(frames), 1.0);
    const auto level = static_cast<float>(0.3 + 0.7 * wave(t));
    // Squaring the level ties the foam to the crest: its share is 0.35 there, but only about 0.03
    // in the trough, where the level is 0.3.
    s[i] = body[i] * level + 0.35f * foam[i] * level * level;
  }
  normalise(s, amplitude);
  return mono(std::move(name), std::move(s));
}

}  // namespace fernway
