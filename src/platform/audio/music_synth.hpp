#pragma once
// Longer synthesised pieces for the content library: calm music and creature calls. Mono.

#include <cstdint>
#include <string>

#include "platform/audio/audio_clip.hpp"

namespace fernway {

// The sample rate of synthesised music: its soft pads and plucks sit well below 8 kHz, and a
// few minutes of it stay small.
inline constexpr int kMusicRate = 16000;

// A calm piece: slow pads through a four-chord progression around `rootMidi` with a sparse
// pentatonic melody over them, the same for the same seed. `mood` picks the progression
// (0 bright, 1 wistful, 2 still). Fades in and out at its ends.
AssetRef<AudioClip> makeMusic(std::string name, float seconds, float beatsPerMinute, int rootMidi, int mood,
                              float amplitude = 0.3f, std::uint64_t seed = 1);

// A frog's croak: a low buzz pulsed `pulses` times.
AssetRef<AudioClip> makeCroak(std::string name, float frequency, int pulses, float amplitude = 0.4f);
// A cricket's trill: a high tone chirped in quick bursts over `seconds`.
AssetRef<AudioClip> makeCricket(std::string name, float frequency, float seconds, float amplitude = 0.25f);
// A songbird's phrase: `notes` short whistles gliding between random pitches near `frequency`.
AssetRef<AudioClip> makeBirdSong(std::string name, float frequency, int notes, float amplitude = 0.3f,
                                 std::uint64_t seed = 1);

}  // namespace fernway
