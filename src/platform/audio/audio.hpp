#pragma once
// The audio module: clips, sources, the listener, the mixer and sound cues.

#include "platform/audio/audio_source.hpp"

namespace fernway {

class ComponentRegistry;

// Makes the audio components known to scene files by their class names.
void registerAudioComponents(ComponentRegistry& registry);

}  // namespace fernway
