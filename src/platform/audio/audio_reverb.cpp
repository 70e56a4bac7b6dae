#include "platform/audio/audio_reverb.hpp"

namespace fernway {

void AudioReverb::onEnable() { engine().system<AudioSystem>().setReverb(reverb, level); }

void AudioReverb::onDisable() {
  AudioSystem& audio = engine().system<AudioSystem>();
  // Another world's reverb that took over is left as it is.
  if (audio.spatial().reverb == reverb) audio.setReverb(Reverb::None);
}

}  // namespace fernway
