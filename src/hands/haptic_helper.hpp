#pragma once

#include <optional>
#include <vector>

#include "platform/audio/audio_clip.hpp"
#include "platform/core/component.hpp"
#include "platform/core/reflection.hpp"
#include "platform/xr/controller.hpp"
#include "platform/xr/haptics.hpp"

namespace fernway {

// The one place that vibrates the hand controllers: prepared clips made from audio, any audio
// clip on demand, and flat procedural tones. The first one created in a scene is `instance`;
// a later one destroys its own object.
class HapticHelper : public Component {
  FERNWAY_COMPONENT(HapticHelper)
 public:
  static Ref<HapticHelper> instance;

  AssetRef<AudioClip> GoodAudio;
  AssetRef<AudioClip> BadAudio;
  std::vector<AssetRef<AudioClip>> ExtraAudioClips;
  bool AlwaysPreempt = false;
  bool TestMode = false;
  Controller myController = Controller::None;
  Button ClipButton = Button::None;
  Button ProceduralButton = Button::None;
  AssetRef<AudioClip> ClipToTest;
  bool continuous = false;
  int pIntensity = 0;
  int pLength = 25;
  bool useSin = false;
  float SinSpeed = 25.0f;

  static void describe(Describer<HapticHelper>& d);

  void PlayGoodClip(bool isLeft, bool preempt);
  void PlayBadClip(bool isLeft, bool preempt);
  void PlayExtraClips(bool isLeft, int index, bool preempt);
  void PlayHapticAudioClip(bool isLeft, const AssetRef<AudioClip>& clip, bool preempt);
  void ProceduralTone(bool Left, int intensity, int length);
  void GenerateSinPulse(bool Left, int intensity, float speed, int length);
  void ClipPlayerNow(bool isLeft, const HapticsClip& clip);
  void ClipPlayer(bool isLeft, const HapticsClip& clip);

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

 private:
  HapticsChannel& channel(bool left);
  void play(bool isLeft, const HapticsClip& clip, bool preempt);

  HapticsChannel* m_hapticsChannelL = nullptr;
  HapticsChannel* m_hapticsChannelR = nullptr;
  std::optional<HapticsClip> GoodClip;
  std::optional<HapticsClip> BadClip;
  HapticsClip proceduralClip;
  // A clip that is not set up is said once, not at every touch.
  bool goodClipMissingSaid = false;
  bool badClipMissingSaid = false;
};

// Plays feedback on the hand whose collider ("TouchL" or "TouchR") enters its trigger volume.
class PlayHapticEvent : public Component {
  FERNWAY_COMPONENT(PlayHapticEvent)
 public:
  bool playGood = false;
  bool playBad = false;
  bool playIndex = false;
  bool playProcedrual = false;
  bool playClip = false;
  int index = 0;
  AssetRef<AudioClip> aClip;
  bool continuous = false;
  int pIntensity = 0;
  int pLength = 25;

  static void describe(Describer<PlayHapticEvent>& d);

  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
};

}  // namespace fernway
