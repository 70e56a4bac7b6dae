/*
 * Synthesises a calm piece of music and three creature calls as mono clips. Music is deferred:
 * makeMusic gives the clip its frame count and a closure, and synthesiseMusic later lays pads and
 * plucks bar by bar into one buffer at kMusicRate. The calls are rendered at once at kSynthRate.
 * The note helpers add to the buffer rather than overwrite it, so overlapping notes mix and the
 * loudness is only settled by normalising at the end.
 */
#include "platform/audio/music_synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/clip_synth.hpp"
#include "platform/core/random.hpp"

namespace fernway {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double midiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// A sine made by rotating a phasor: two multiplies per sample instead of a sine call.
struct Oscillator {
  // (c, s) is the cosine and sine of the current phase, starting at 0; (dc, ds) is the turn made
  // by one sample.
  double c = 1.0, s = 0.0, dc = 1.0, ds = 0.0;
  Oscillator(double hz, int rate) : dc(std::cos(kTwoPi * hz / rate)), ds(std::sin(kTwoPi * hz / rate)) {}
  float next() {
    // Held in a temporary because the new sine needs the old cosine; overwriting c first would
    // distort the rotation.
    const double nc = c * dc - s * ds;
    s = s * dc + c * ds;
    c = nc;
    return static_cast<float>(s);
  }
};

// Adds a held note from `start` for `length` samples, rising and falling over `edge` samples,
// with a soft second and third harmonic.
void addPad(std::vector<float>& out, std::size_t start, std::size_t length, std::size_t edge, double hz, float gain,
            int rate) {
  Oscillator f1(hz, rate), f2(hz * 2.0, rate), f3(hz * 3.0, rate);
  // Pads of the last bars reach past the end of the piece, so they are cut at the buffer.
  const std::size_t end = std::min(out.size(), start + length);
  for (std::size_t i = start; i < end; ++i) {
    // Counted from the full length, even when the buffer cuts the note short. It never drops below
    // 1 inside the loop.
    const std::size_t k = i - start, fromEnd = length - k;
    const float rise = k < edge ? static_cast<float>(k) / static_cast<float>(edge) : 1.0f;
    const float fall = fromEnd < edge ? static_cast<float>(fromEnd) / static_cast<float>(edge) : 1.0f;
    // Smoothstep curves on both sides, flat at either end and 0.5 halfway, so the note neither
    // starts nor stops with a corner.
    const float env = rise * rise * (3.0f - 2.0f * rise) * fall * fall * (3.0f - 2.0f * fall);
    out[i] += gain * env * (f1.next() + 0.25f * f2.next() + 0.08f * f3.next());
  }
}

// Adds a plucked note: a quick attack and a long decay.
void addPluck(std::vector<float>& out, std::size_t start, double seconds, double hz, float gain, int rate) {
  Oscillator f1(hz, rate), f2(hz * 2.0, rate);
  const auto length = static_cast<std::size_t>(seconds * rate);
  // A note placed past the buffer's end gets an end below its start, and the loop doesn't run.
  const std::size_t end = std::min(out.size(), start + length);
  // The decay per sample, applied by multiplying: after one second about 11% is left, whatever the
  // rate.
  const double decay = std::exp(-2.2 / rate);
  const std::size_t attack = static_cast<std::size_t>(0.01 * rate);
  double env = 1.0;
  for (std::size_t i = start; i < end; ++i) {
    const std::size_t k = i - start;
    const float a = k < attack ? static_cast<float>(k) / static_cast<float>(attack) : 1.0f;
    // Runs from 1 towards 0 up to the clipped end. Multiplied by 8 and capped at 1, it fades just
    // the last eighth, so a note cut off by the buffer also ends softly.
    const float tail = static_cast<float>(end - i) / static_cast<float>(std::max<std::size_t>(end - start, 1));
    out[i] += gain * a * static_cast<float>(env) * std::min(1.0f, tail * 8.0f) * (f1.next() + 0.3f * f2.next());
    env *= decay;
  }
}

void fadeOver(std::vector<float>& s, std::size_t fade) {
  // At most half the samples, so the fades never overlap and an empty buffer is left alone.
  fade = std::min(fade, s.size() / 2);
  for (std::size_t i = 0; i < fade; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(fade);
    s[i] *= g;
    s[s.size() - 1 - i] *= g;
  }
}

void normalise(std::vector<float>& s, float peak) {
  float most = 0.0f;
  for (float v : s) most = std::max(most, std::abs(v));
  if (most <= 0.0f) return;
  const float g = peak / most;
  for (float& v : s) v *= g;
}

std::vector<float> synthesiseMusic(std::size_t frames, float beatsPerMinute, int rootMidi, int mood, float amplitude,
                                   std::uint64_t seed) {
  const int rate = kMusicRate;
  std::vector<float> out(frames, 0.0f);
  // Chords as semitones above the root: I V vi IV, vi IV I V, I IV I V (as triads plus a bass).
  static constexpr std::array<std::array<std::array<int, 3>, 4>, 3> kProgressions = {{
      {{{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}}},
      {{{9, 12, 16}, {5, 9, 12}, {0, 4, 7}, {7, 11, 14}}},
      {{{0, 7, 16}, {5, 12, 16}, {0, 7, 16}, {7, 14, 17}}},
  }};
  static constexpr std::array<int, 5> kPentatonic = {0, 2, 4, 7, 9};
  // A mood out of range takes the nearest progression: 7 plays as 2.
  const auto& progression = kProgressions[static_cast<std::size_t>(std::clamp(mood, 0, 2))];
  // makeMusic has already turned away tempos of zero or below, which would break this division.
  const double beat = 60.0 / beatsPerMinute;
  const auto bar = static_cast<std::size_t>(4.0 * beat * rate);
  // At 60 beats a minute a bar is 64000 samples and the edge 21333. A pad falls over the same
  // samples in which the next bar's pads rise, and the two curves add up to 1, so a chord change
  // has no dip.
  const std::size_t edge = bar / 3;
  // One generator serves the whole piece in a fixed order: adding or removing a draw changes all
  // that follows for an existing seed.
  Random random(seed);
  std::size_t chord = 0;
  for (std::size_t start = 0; start < frames; start += bar, ++chord) {
    const auto& notes = progression[chord % progression.size()];
    // Pads overlap into the next bar so the changes blend.
    for (int n : notes) addPad(out, start, bar + edge, edge, midiToHz(rootMidi - 12 + n), 0.12f, rate);
    // The bass is the chord's first note an octave below its pad: with root 60, the first chord of
    // mood 0 has pads at 48, 52 and 55 and its bass at 36.
    addPad(out, start, bar + edge, edge, midiToHz(rootMidi - 24 + notes[0]), 0.10f, rate);
    // A sparse melody: each beat sounds with some chance, a step or two from the last note.
    int degree = random.range(0, 5);
    for (int b = 0; b < 4; ++b) {
      if (random.value() > 0.55f) continue;
      // Ten degrees span two octaves of the five-note scale: degree 7 is octave 1, step 4, which
      // is 16 semitones above the root.
      degree = std::clamp(degree + random.range(-2, 3), 0, 9);
      const int octave = degree / 5, step = kPentatonic[static_cast<std::size_t>(degree % 5)];
      const std::size_t at = start + static_cast<std::size_t>(b * beat * rate);
      addPluck(out, at, beat * 3.0, midiToHz(rootMidi + 12 * octave + step), 0.18f, rate);
    }
  }
  // Scaled before fading, so the fades can only lower the level. They last 3 s each, or half the
  // piece when it is shorter than 6 s.
  normalise(out, amplitude);
  fadeOver(out, static_cast<std::size_t>(3 * rate));
  return out;
}

}  // namespace

// Minutes of music take a good part of a second to make: they are made when first played, or
// before on another thread (`AudioClip::makeSamples`).
AssetRef<AudioClip> makeMusic(std::string name, float seconds, float beatsPerMinute, int rootMidi, int mood,
                              float amplitude, std::uint64_t seed) {
  const auto frames = static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(kMusicRate));
  // Without a usable tempo the clip is silent but keeps its length.
  if (frames == 0 || beatsPerMinute <= 0.0f) {
    return std::make_shared<AudioClip>(std::move(name), std::vector<float>(frames, 0.0f), 1, kMusicRate);
  }
  // The closure holds copies of the numbers, as it may run after this call has returned. It must
  // produce exactly `frames` samples, the count already given to the clip.
  return std::make_shared<AudioClip>(std::move(name), frames, 1, kMusicRate, [=] {
    return synthesiseMusic(frames, beatsPerMinute, rootMidi, mood, amplitude, seed);
  });
}

AssetRef<AudioClip> makeCroak(std::string name, float frequency, int pulses, float amplitude) {
  const int rate = kSynthRate;
  const double pulse = 0.09, gap = 0.05;
  // Three pulses of 0.09 s, each with its 0.05 s gap, make 0.42 s. Fewer than one pulse counts as
  // one.
  const auto frames = static_cast<std::size_t>((pulse + gap) * std::max(pulses, 1) * rate);
  std::vector<float> out(frames, 0.0f);
  for (int p = 0; p < std::max(pulses, 1); ++p) {
    const auto start = static_cast<std::size_t>(p * (pulse + gap) * rate);
    const auto length = static_cast<std::size_t>(pulse * rate);
    // Made anew for each pulse, so every pulse starts at phase 0 and sounds the same.
    Oscillator f(frequency, rate), buzz(frequency * 0.5, rate);
    for (std::size_t k = 0; k < length && start + k < frames; ++k) {
      const float x = static_cast<float>(k) / static_cast<float>(length);
      const float env = std::sin(static_cast<float>(std::numbers::pi) * x);
      const float tone = f.next(), low = buzz.next();
      // A rough, reedy tone: the sine folded by its half-frequency partner.
      out[start + k] = env * (tone * (0.6f + 0.4f * low) + 0.2f * (tone > 0.0f ? 1.0f : -1.0f) * std::abs(low));
    }
  }
  normalise(out, amplitude);
  return std::make_shared<AudioClip>(std::move(name), std::move(out), 1, rate);
}

AssetRef<AudioClip> makeCricket(std::string name, float frequency, float seconds, float amplitude) {
  const int rate = kSynthRate;
  const auto frames = static_cast<std::size_t>(std::max(0.05f, seconds) * static_cast<float>(rate));
  std::vector<float> out(frames, 0.0f);
  Oscillator f(frequency, rate);
  // Bursts of three quick chirps, 30 ms each, every half second.
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double inGroup = std::fmod(t, 0.5);
    const double inChirp = std::fmod(inGroup, 0.045);
    // Chirps start 0, 45 and 90 ms into each half second. At t = 0.6 s the group time is 0.1 and
    // the chirp time 0.01, so it sounds; at 0.7 s the group is over.
    const bool on = inGroup < 0.135 && inChirp < 0.03;
    const float env = on ? static_cast<float>(std::sin(std::numbers::pi * inChirp / 0.03)) : 0.0f;
    // The oscillator also advances through the silence, so its phase depends on time alone.
    out[i] = env * f.next();
  }
  normalise(out, amplitude);
  return std::make_shared<AudioClip>(std::move(name), std::move(out), 1, rate);
}

AssetRef<AudioClip> makeBirdSong(std::string name, float frequency, int notes, float amplitude, std::uint64_t seed) {
  const int rate = kSynthRate;
  Random random(seed);
  std::vector<float> out;
  double phase = 0.0;
  for (int n = 0; n < std::max(notes, 1); ++n) {
    // The draws come in the order start pitch, end pitch, length, gap; changing that order changes
    // the song of a given seed.
    const double from = frequency * random.range(0.8f, 1.25f), to = frequency * random.range(0.8f, 1.4f);
    const double length = random.range(0.06f, 0.16f);
    const auto count = static_cast<std::size_t>(length * rate);
    for (std::size_t k = 0; k < count; ++k) {
      const double x = static_cast<double>(k) / static_cast<double>(count);
      phase += kTwoPi * (from + (to - from) * x) / rate;
      // The phase carries on from note to note. Each note still starts without a click, because
      // its half-sine envelope begins at 0.
      out.push_back(static_cast<float>(std::sin(std::numbers::pi * x) * std::sin(phase)));
    }
    out.insert(out.end(), static_cast<std::size_t>(random.range(0.03f, 0.09f) * rate), 0.0f);
  }
  normalise(out, amplitude);
  return std::make_shared<AudioClip>(std::move(name), std::move(out), 1, rate);
}

}  // namespace fernway
