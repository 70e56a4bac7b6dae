#pragma once
// Creature and background sounds: calls at random intervals, a random clip at creation, and a
// call an animation asks for.

#include <vector>

#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"

namespace fernway {

// Starts a random call on `randomSound` every `mint` to `maxt` − 1 whole seconds, measured from
// the start of one call to the next; a new call cuts off the one still sounding.
class KOVA_AnimalSoundRandom : public Component {
  FERNWAY_COMPONENT(KOVA_AnimalSoundRandom)

 public:
  Ref<AudioSource> randomSound;
  std::vector<AssetRef<AudioClip>> audioSources;
  int mint = 0;
  int maxt = 0;

  static void describe(Describer<KOVA_AnimalSoundRandom>& d);
  void onStart() override;
  void CallAudio();
  void RandomSoundness();
};

// Plays one clip of `RandomAudio`, chosen at random, on its own audio source when created.
class KOVA_RandomAudio : public Component {
  FERNWAY_COMPONENT(KOVA_RandomAudio)

 public:
  std::vector<AssetRef<AudioClip>> RandomAudio;

  static void describe(Describer<KOVA_RandomAudio>& d);
  void onCreate() override;
  const AssetRef<AudioClip>& chosenClip() const { return RandomAudioClip; }

 private:
  Ref<AudioSource> audioSource;
  AssetRef<AudioClip> RandomAudioClip;
};

// Plays a random call of `animalSounds` as a one-shot over whatever `soundSource` plays, when the
// creature's animation asks.
class KOVA_Event_Crow : public Component {
  FERNWAY_COMPONENT(KOVA_Event_Crow)

 public:
  std::vector<AssetRef<AudioClip>> animalSounds;
  Ref<AudioSource> soundSource;

  static void describe(Describer<KOVA_Event_Crow>& d);
  void animalSoundEvent();
};

}  // namespace fernway
