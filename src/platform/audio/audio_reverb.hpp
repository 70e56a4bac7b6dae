#pragma once

#include "platform/audio/audio_system.hpp"
#include "platform/core/component.hpp"

namespace fernway {

// The echo of a world: while it is enabled, every sound is heard with the place's reverb. One
// per scene, usually on the scene's sound object; disabling it leaves the sound dry.
class AudioReverb : public Component {
  FERNWAY_COMPONENT(AudioReverb)

 public:
  Reverb reverb = Reverb::None;
  float level = 1.0f;

  static void describe(Describer<AudioReverb>& d) {
    d.summary("The world's echo, heard on every sound while it is enabled")
        .field("reverb", &AudioReverb::reverb)
        .doc(
            "the kind of place: Forest (damped), OpenWater (open, a faint far tail), Valley (echoing "
            "slopes), Shore (open, the sea's wash), None (dry)")
        .field("level", &AudioReverb::level)
        .range(0, 1)
        .doc("how loud the echo is, 0..1");
  }

  void onEnable() override;
  void onDisable() override;
};

}  // namespace fernway
