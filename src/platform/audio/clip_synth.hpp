#pragma once
// Synthesised clips for the content library: mono, 48 kHz, peaks at `amplitude`.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.hpp"

namespace fernway {

inline constexpr int kSynthRate = 48000;

// A sine with a short fade at both ends so it starts and stops without a click.
AssetRef<AudioClip> makeTone(std::string name, float frequency, float seconds, float amplitude = 0.5f);
// A sine sweeping from one frequency to another (a bird-like call when short and high).
AssetRef<AudioClip> makeChirp(std::string name, float fromFrequency, float toFrequency, float seconds,
                              float amplitude = 0.5f);
// White noise that decays to nothing: a puff, a pop, a splash.
AssetRef<AudioClip> makeNoiseBurst(std::string name, float seconds, float amplitude = 0.5f, std::uint64_t seed = 1);

// One note of a melody: a MIDI note number (69 = A 440 Hz) or kRest, held for `beats`.
struct Note {
  static constexpr int kRest = -1;
  int midi = 69;
  float beats = 1.0f;
};
AssetRef<AudioClip> makeMelody(std::string name, const std::vector<Note>& notes, float beatsPerMinute,
                               float amplitude = 0.4f);

// Ambience beds that loop without a seam: the last sample runs on into the first.
// Wind: low, slowly swelling noise. Stream: brighter noise with a quick ripple.
AssetRef<AudioClip> makeWind(std::string name, float seconds, float amplitude = 0.4f, std::uint64_t seed = 1);
AssetRef<AudioClip> makeStream(std::string name, float seconds, float amplitude = 0.3f, std::uint64_t seed = 2);
// Falling water: a full, steady roar that only breathes a little.
AssetRef<AudioClip> makeFalls(std::string name, float seconds, float amplitude = 0.4f, std::uint64_t seed = 3);
// Surf: `waves` waves over the loop, each a quick rise as it breaks, its hiss of foam, and a long
// draw back.
AssetRef<AudioClip> makeSurf(std::string name, float seconds, int waves, float amplitude = 0.4f,
                             std::uint64_t seed = 4);

}  // namespace fernway
