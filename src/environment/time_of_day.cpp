/*
 * Switches the scene between two authored looks, shows or hides the weather, and wraps a timeline
 * player. For the time of day, timeOfDayChange flips the flag and the two marker objects, bundles
 * one set of fields into a Look, and passes it to apply, which writes it to the render settings,
 * sun, water, colour grading and materials in that order. The weather switch drives two objects
 * from one flag. TimeLord reads its player on each physics step to detect the end and forwards
 * play, pause and jump calls to it.
 */
#include "environment/time_of_day.hpp"

#include <stdexcept>

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/renderers.hpp"

namespace fernway {

namespace {

// A required asset field; a missing one ends the switch at that step, as a missing reference does.
template <class T>
const AssetRef<T>& required(const AssetRef<T>& asset, const char* field) {
  // The field name goes into the message so that the empty slot can be found. Whatever apply wrote
  // before the throw stays in place.
  if (!asset) throw std::runtime_error(fmt::format("The {} of KOVA_Toggle_TimeOfDay is not set", field));
  return asset;
}

}  // namespace

void KOVA_Toggle_TimeOfDay::describe(Describer<KOVA_Toggle_TimeOfDay>& d) {
  using T = KOVA_Toggle_TimeOfDay;
  d.field("toggleDay", &T::toggleDay).field("toggleNight", &T::toggleNight).field("water", &T::water);
  d.field("objectLUT", &T::objectLUT);
  d.field("matGrass", &T::matGrass)
      .field("matGrassBackground", &T::matGrassBackground)
      .field("matFlowers", &T::matFlowers)
      .field("matGroundCover", &T::matGroundCover)
      .field("matSpritesA", &T::matSpritesA)
      .field("matSpritesB", &T::matSpritesB)
      .field("matSpritesC", &T::matSpritesC)
      .field("matTreeWallA", &T::matTreeWallA)
      .field("matTreeWallB", &T::matTreeWallB)
      .field("matTreeWallC", &T::matTreeWallC)
      .field("matBackgroundA", &T::matBackgroundA)
      .field("matBackgroundB", &T::matBackgroundB)
      .field("matLeavesA", &T::matLeavesA)
      .field("matLeavesB", &T::matLeavesB)
      .field("matParticlesA", &T::matParticlesA)
      .field("matParticlesB", &T::matParticlesB)
      .field("matMiscA", &T::matMiscA)
      .field("matMiscB", &T::matMiscB)
      .field("matMiscC", &T::matMiscC);
  d.field("colDay", &T::colDay).field("colNight", &T::colNight).field("colAlt1", &T::colAlt1);
  d.field("TextureLUTday", &T::TextureLUTday).field("TextureLUTnight", &T::TextureLUTnight);
  d.field("waterReflectionDay", &T::waterReflectionDay).field("waterReflectionNight", &T::waterReflectionNight);
  d.field("sunLight", &T::sunLight).field("sunflare01", &T::sunflare01).field("sunflare02", &T::sunflare02);
  d.field("Skybox01", &T::Skybox01)
      .field("fogColor01", &T::fogColor01)
      .field("ambientcolor01", &T::ambientcolor01)
      .field("fogdensity01", &T::fogdensity01)
      .field("sunDirection01", &T::sunDirection01)
      .field("sunIntensity01", &T::sunIntensity01)
      .field("sunColor01", &T::sunColor01);
  d.field("Skybox02", &T::Skybox02)
      .field("fogColor02", &T::fogColor02)
      .field("ambientcolor02", &T::ambientcolor02)
      .field("fogdensity02", &T::fogdensity02)
      .field("sunDirection02", &T::sunDirection02)
      .field("sunIntensity02", &T::sunIntensity02)
      .field("sunColor02", &T::sunColor02);
  d.field("pressed", &T::pressed).method("timeOfDayChange", &T::timeOfDayChange);
}

void KOVA_Toggle_TimeOfDay::timeOfDayChange() {
  // The flag names the look showing now, so each branch switches to the other one: with pressed
  // false, the first call brings the night.
  if (pressed) {
    pressed = false;
    toggleDay->setActive(true);
    toggleNight->setActive(false);
    // The values must follow the order of the members of Look. Fog and ambient are both colours,
    // so swapping them would still compile.
    apply({Skybox01, fogdensity01, fogColor01, ambientcolor01, sunDirection01, sunIntensity01, sunColor01, sunflare01,
           waterReflectionDay, TextureLUTday},
          colDay, colAlt1);
  } else {
    pressed = true;
    toggleDay->setActive(false);
    toggleNight->setActive(true);
    // At night the leaves get the same emission colour as everything else; only the day look gives
    // them one of their own, colAlt1.
    apply({Skybox02, fogdensity02, fogColor02, ambientcolor02, sunDirection02, sunIntensity02, sunColor02, sunflare02,
           waterReflectionNight, TextureLUTnight},
          colNight, colNight);
  }
}

// Look holds references to this component's fields and to nothing it owns. It lives only for the
// duration of the call, so neither it nor its address may be kept.
void KOVA_Toggle_TimeOfDay::apply(const Look& look, const Color& emission, const Color& leaves) {
  RenderSettings& settings = RenderSettings::of(scene());
  settings.skybox = required(look.skybox, "skybox");
  settings.fogDensity = look.fogDensity;
  settings.fogColor = look.fogColor;
  settings.ambientLight = look.ambient;

  Light& sun = *sunLight;
  // The direction is given as Euler angles for the sun's transform, not as a vector pointing along
  // the light.
  sun.transform().setEulerAngles(look.sunDirection);
  sun.intensity = look.sunIntensity;
  sun.color = look.sunColor;
  sun.flare = required(look.flare, "sun flare");

  Renderer* surface = water->getComponent<Renderer>();
  // The renderer is looked up on every switch, and its absence is reported with the object's path
  // instead of being dereferenced.
  if (!surface) throw std::runtime_error(fmt::format("The water '{}' has no renderer", water->path()));
  surface->material().setTexture("_Reflection", required(look.reflection, "water reflection"));

  ColorGrading* grading = objectLUT->getComponent<ColorGrading>();
  if (!grading) throw std::runtime_error(fmt::format("'{}' has no ColorGrading", objectLUT->path()));
  grading->setLookupTexture(required(look.lookup, "lookup texture"));

  // Pairs each material field with its name for the error message. A new material field needs a
  // row here, as well as its entry in describe, to follow the time of day.
  const std::pair<const AssetRef<Material>*, const char*> materials[] = {
      {&matGrass, "matGrass"},
      {&matGrassBackground, "matGrassBackground"},
      {&matFlowers, "matFlowers"},
      {&matGroundCover, "matGroundCover"},
      {&matSpritesA, "matSpritesA"},
      {&matSpritesB, "matSpritesB"},
      {&matSpritesC, "matSpritesC"},
      {&matTreeWallA, "matTreeWallA"},
      {&matTreeWallB, "matTreeWallB"},
      {&matTreeWallC, "matTreeWallC"},
      {&matBackgroundA, "matBackgroundA"},
      {&matBackgroundB, "matBackgroundB"},
      {&matLeavesA, "matLeavesA"},
      {&matLeavesB, "matLeavesB"},
      {&matParticlesA, "matParticlesA"},
      {&matParticlesB, "matParticlesB"},
      {&matMiscA, "matMiscA"},
      {&matMiscB, "matMiscB"},
      {&matMiscC, "matMiscC"},
  };
  for (const auto& [material, field] : materials) {
    // Compares the addresses of the fields, not the materials they hold. If one asset sits in
    // several fields, the last row wins: shared by matFlowers and matLeavesA it ends with the leaf
    // colour, shared by matLeavesA and matMiscA with the general one.
    const bool leaf = material == &matLeavesA || material == &matLeavesB;
    required(*material, field)->setColor("_EmisColor", leaf ? leaves : emission);
  }
}

void KOVA_Toggle_Weather::describe(Describer<KOVA_Toggle_Weather>& d) {
  d.field("toggleObject", &KOVA_Toggle_Weather::toggleObject)
      .field("toggleStaticObject", &KOVA_Toggle_Weather::toggleStaticObject)
      .field("pressed", &KOVA_Toggle_Weather::pressed)
      .method("weatherChange", &KOVA_Toggle_Weather::weatherChange);
}

void KOVA_Toggle_Weather::weatherChange() {
  pressed = !pressed;
  // Both objects take the value of the flag and are not inverted separately, so a pair that starts
  // out of step is brought together by the first call.
  toggleObject->setActive(pressed);
  toggleStaticObject->setActive(pressed);
}

void TimeLord::describe(Describer<TimeLord>& d) {
  d.field("myDirector", &TimeLord::myDirector)
      .field("endingEvent", &TimeLord::endingEvent)
      .method("Pause", &TimeLord::Pause)
      .method("Play", &TimeLord::Play)
      .method("ChangeTimePause", &TimeLord::ChangeTimePause)
      .method("ChangeTimePlay", &TimeLord::ChangeTimePlay);
}

void TimeLord::onStart() {
  // A player on the same object replaces the one set in the scene; myDirector has to be set only
  // when there is none here.
  if (TimelinePlayer* own = getComponent<TimelinePlayer>()) myDirector = own;
  // A copy taken once at the start. The end test below reads the player's own duration, so
  // changing this field does not move the end.
  duration = myDirector->duration;
}

void TimeLord::onPhysicsStep() {
  TimelinePlayer& director = *myDirector;
  currentTime = director.time();
  // The one-step margin catches the end even if the play head is never seen exactly on it. With a
  // 60 s timeline and a step of 0.02 s, the event is raised from 59.98 s on. Listeners must cope
  // with being called more than once.
  if (currentTime >= director.duration - engine().time().fixedDeltaTime) endingEvent.invoke();
}

void TimeLord::Pause() { myDirector->pause(); }

void TimeLord::Play() { myDirector->play(); }

// The target is an int, so jumps land on whole seconds only. The player is paused before the play
// head moves.
void TimeLord::ChangeTimePause(int theTime) {
  myDirector->pause();
  myDirector->setTime(theTime);
}

void TimeLord::ChangeTimePlay(int theTime) {
  myDirector->play();
  myDirector->setTime(theTime);
}

}  // namespace fernway
