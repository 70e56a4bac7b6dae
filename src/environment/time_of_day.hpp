#pragma once

#include "platform/anim/timeline_player.hpp"
#include "platform/core/component.hpp"
#include "platform/core/event.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/material.hpp"

namespace fernway {

// Flips the world between its day and its night look. `pressed` is true while night shows and
// must match the look the scene is authored in. The 19 materials are shared assets: everything
// that uses one changes with it; the water is the one object whose own material copy changes.
class KOVA_Toggle_TimeOfDay : public Component {
  FERNWAY_COMPONENT(KOVA_Toggle_TimeOfDay)

 public:
  Ref<SceneObject> toggleDay;
  Ref<SceneObject> toggleNight;
  Ref<SceneObject> water;
  Ref<SceneObject> objectLUT;
  AssetRef<Material> matGrass, matGrassBackground, matFlowers, matGroundCover, matSpritesA, matSpritesB, matSpritesC,
      matTreeWallA, matTreeWallB, matTreeWallC, matBackgroundA, matBackgroundB, matLeavesA, matLeavesB, matParticlesA,
      matParticlesB, matMiscA, matMiscB, matMiscC;
  Color colDay;
  Color colNight;
  Color colAlt1;
  AssetRef<Texture> TextureLUTday, TextureLUTnight;
  AssetRef<Texture> waterReflectionDay, waterReflectionNight;
  Ref<Light> sunLight;
  AssetRef<LensFlare> sunflare01, sunflare02;
  AssetRef<Material> Skybox01;
  Color fogColor01;
  Color ambientcolor01;
  float fogdensity01 = 1.0f;
  Vec3 sunDirection01{0.0f};
  float sunIntensity01 = 1.0f;
  Color sunColor01;
  AssetRef<Material> Skybox02;
  Color fogColor02;
  Color ambientcolor02;
  float fogdensity02 = 1.0f;
  Vec3 sunDirection02{0.0f};
  float sunIntensity02 = 1.0f;
  Color sunColor02;
  bool pressed = false;

  static void describe(Describer<KOVA_Toggle_TimeOfDay>& d);

  void timeOfDayChange();

 private:
  struct Look {
    const AssetRef<Material>& skybox;
    float fogDensity;
    const Color& fogColor;
    const Color& ambient;
    const Vec3& sunDirection;
    float sunIntensity;
    const Color& sunColor;
    const AssetRef<LensFlare>& flare;
    const AssetRef<Texture>& reflection;
    const AssetRef<Texture>& lookup;
  };
  void apply(const Look& look, const Color& emission, const Color& leaves);
};

// Shows and hides the weather: its two objects, always together. `pressed` is true while the
// weather shows.
class KOVA_Toggle_Weather : public Component {
  FERNWAY_COMPONENT(KOVA_Toggle_Weather)

 public:
  Ref<SceneObject> toggleObject;
  Ref<SceneObject> toggleStaticObject;
  bool pressed = false;

  static void describe(Describer<KOVA_Toggle_Weather>& d);

  void weatherChange();
};

// Watches a timeline player and raises `endingEvent` on every physics step while its play head
// is within one step of the end; offers play, pause and jumps to controls and sequence events.
class TimeLord : public Component {
  FERNWAY_COMPONENT(TimeLord)

 public:
  Ref<TimelinePlayer> myDirector;
  double duration = 0.0;
  double currentTime = 0.0;
  Event<> endingEvent;

  static void describe(Describer<TimeLord>& d);

  void Pause();
  void Play();
  void ChangeTimePause(int theTime);
  void ChangeTimePlay(int theTime);

  void onStart() override;
  void onPhysicsStep() override;
};

}  // namespace fernway
