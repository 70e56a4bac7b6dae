/*
 * Adds the listener, reverb and source components to a registry in one call.
 */
#include "platform/audio/audio.hpp"

#include "platform/audio/audio_reverb.hpp"

#include "platform/core/reflection.hpp"

namespace fernway {

void registerAudioComponents(ComponentRegistry& registry) {
  registry.add<AudioListener>();
  registry.add<AudioReverb>();
  registry.add<AudioSource>();
}

}  // namespace fernway
