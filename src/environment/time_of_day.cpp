/*
 * Switches a world between day and night and between dry and rainy, and wraps a timeline with an
 * end event and jump controls. Both switches keep their state in pressed, flip it on each call,
 * update the scene and then announce the change as a caption. The day-and-night switch gathers one
 * set of its fields into a Look, which apply writes to the render settings, sun, water, colour
 * grading and shared materials in turn. TimeLord picks its player in onStart and compares the play
 * head with the end on each physics step.
 */
#include "environment/time_of_day.hpp"

#include <stdexcept>

#include "platform/audio/audio_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/renderers.hpp"

namespace fernway {

namespace {

// A world event, for captions; a world without sound has none to show.
void announce(Engine& engine, const CaptionedSound& event) {
  if (AudioSystem* audio = engine.findSystem<AudioSystem>()) audio->announce(event);
}

// A required asset field; a missing one ends the switch at that step, as a missing reference does.
template <class T>
const AssetRef<T>& required(const AssetRef<T>& asset, const char* field) {
  // The field name goes into the message, so the log tells which asset to set. The reference
  // returned is to the caller's own field, not to a copy.
  if (!asset) throw std::runtime_error(fmt::format("The {} of KOVA_Toggle_TimeOfDay is not set", field));
  return asset;
}

}  // namespace

void KOVA_Toggle_TimeOfDay::describe(Describer<KOVA_Toggle_TimeOfDay>& d) {
  using T = KOVA_Toggle_TimeOfDay;
  // What each of the 19 material fields does.
  static constexpr const char* kEmissive =
      "a shared material: its \"_EmisColor\" becomes colDay by day, colNight at night";
  static constexpr const char* kLeaves =
      "a shared leaf material: its \"_EmisColor\" becomes colAlt1 by day, colNight at night";
  d.summary("Flips the whole world between its day and its night look each time timeOfDayChange is called");
  d.field("toggleDay", &T::toggleDay)
      .doc("shown by day, hidden at night")
      .field("toggleNight", &T::toggleNight)
      .doc("shown at night, hidden by day")
      .field("water", &T::water)
      .doc("the water surface: its own copy of its material takes the reflection texture (\"_Reflection\")")
      .field("objectLUT", &T::objectLUT)
      .doc("the object whose ColorGrading takes the lookup texture");
  d.field("matGrass", &T::matGrass)
      .doc(kEmissive)
      .field("matGrassBackground", &T::matGrassBackground)
      .doc(kEmissive)
      .field("matFlowers", &T::matFlowers)
      .doc(kEmissive)
      .field("matGroundCover", &T::matGroundCover)
      .doc(kEmissive)
      .field("matSpritesA", &T::matSpritesA)
      .doc(kEmissive)
      .field("matSpritesB", &T::matSpritesB)
      .doc(kEmissive)
      .field("matSpritesC", &T::matSpritesC)
      .doc(kEmissive)
      .field("matTreeWallA", &T::matTreeWallA)
      .doc(kEmissive)
      .field("matTreeWallB", &T::matTreeWallB)
      .doc(kEmissive)
      .field("matTreeWallC", &T::matTreeWallC)
      .doc(kEmissive)
      .field("matBackgroundA", &T::matBackgroundA)
      .doc(kEmissive)
      .field("matBackgroundB", &T::matBackgroundB)
      .doc(kEmissive)
      .field("matLeavesA", &T::matLeavesA)
      .doc(kLeaves)
      .field("matLeavesB", &T::matLeavesB)
      .doc(kLeaves)
      .field("matParticlesA", &T::matParticlesA)
      .doc(kEmissive)
      .field("matParticlesB", &T::matParticlesB)
      .doc(kEmissive)
      .field("matMiscA", &T::matMiscA)
      .doc(kEmissive)
      .field("matMiscB", &T::matMiscB)
      .doc(kEmissive)
      .field("matMiscC", &T::matMiscC)
      .doc(kEmissive);
  d.field("colDay", &T::colDay)
      .doc("emission colour of the 17 materials other than the leaves by day")
      .field("colNight", &T::colNight)
      .doc("emission colour of all 19 materials, leaves included, at night")
      .field("colAlt1", &T::colAlt1)
      .doc("emission colour of matLeavesA and matLeavesB by day");
  d.field("TextureLUTday", &T::TextureLUTday)
      .doc("colour-grading lookup texture by day")
      .field("TextureLUTnight", &T::TextureLUTnight)
      .doc("colour-grading lookup texture at night");
  d.field("waterReflectionDay", &T::waterReflectionDay)
      .doc("the water's reflection texture by day")
      .field("waterReflectionNight", &T::waterReflectionNight)
      .doc("the water's reflection texture at night");
  d.field("sunLight", &T::sunLight)
      .doc("the world's sun, turned, dimmed and recoloured by the switch")
      .field("sunflare01", &T::sunflare01)
      .doc("the sun's lens flare by day")
      .field("sunflare02", &T::sunflare02)
      .doc("the sun's lens flare at night");
  d.field("Skybox01", &T::Skybox01)
      .doc("the sky's material by day")
      .field("fogColor01", &T::fogColor01)
      .doc("fog colour by day")
      .field("ambientcolor01", &T::ambientcolor01)
      .doc("ambient light colour by day")
      .field("fogdensity01", &T::fogdensity01)
      .doc("fog density by day, as the scene's fogDensity: visibility falls as e^(-density x distance in metres)")
      .field("sunDirection01", &T::sunDirection01)
      .doc("the sun's rotation by day, as world Euler angles in degrees")
      .field("sunIntensity01", &T::sunIntensity01)
      .doc("the sun's brightness by day; 1 is full daylight")
      .field("sunColor01", &T::sunColor01)
      .doc("the sun's colour by day");
  d.field("Skybox02", &T::Skybox02)
      .doc("the sky's material at night")
      .field("fogColor02", &T::fogColor02)
      .doc("fog colour at night")
      .field("ambientcolor02", &T::ambientcolor02)
      .doc("ambient light colour at night")
      .field("fogdensity02", &T::fogdensity02)
      .doc("fog density at night, as the scene's fogDensity: visibility falls as e^(-density x distance in metres)")
      .field("sunDirection02", &T::sunDirection02)
      .doc("the sun's rotation at night, as world Euler angles in degrees")
      .field("sunIntensity02", &T::sunIntensity02)
      .doc("the sun's brightness at night; 1 is full daylight")
      .field("sunColor02", &T::sunColor02)
      .doc("the sun's colour at night");
  d.field("pressed", &T::pressed)
      .doc("true while night shows; must match the look the scene is authored in (false: day)")
      .method("timeOfDayChange", &T::timeOfDayChange);
}

// pressed holds the look showing before the call, so true leads to day and false to night. Nothing
// is applied at start, which is why a pressed that disagrees with the authored scene makes the
// first call apply the look already showing.
void KOVA_Toggle_TimeOfDay::timeOfDayChange() {
  if (pressed) {
    pressed = false;
    toggleDay->setActive(true);
    toggleNight->setActive(false);
    // The values must follow the member order of Look. Neighbours such as fogColor and ambient, or
    // reflection and lookup, share a type, so swapping them would still compile. Look mostly holds
    // references to this component's fields and is meant to last only for this call.
    apply({Skybox01, fogdensity01, fogColor01, ambientcolor01, sunDirection01, sunIntensity01, sunColor01, sunflare01,
           waterReflectionDay, TextureLUTday},
          colDay, colAlt1);
    // Comes last, so a switch that ends early with an exception in apply shows no caption.
    announce(engine(), {"day breaks", {}, false});
  } else {
    pressed = true;
    toggleDay->setActive(false);
    toggleNight->setActive(true);
    // colNight is passed for both colours, so at night the leaves match the other materials; by
    // day they take colAlt1 instead.
    apply({Skybox02, fogdensity02, fogColor02, ambientcolor02, sunDirection02, sunIntensity02, sunColor02, sunflare02,
           waterReflectionNight, TextureLUTnight},
          colNight, colNight);
    announce(engine(), {"night falls", {}, false});
  }
}

// Writes one look straight into the scene, step by step, with no rollback. When a step throws, the
// earlier ones stay applied and the later ones are not reached. Both looks pass through here, so a
// property added for one has to be given for the other as well.
void KOVA_Toggle_TimeOfDay::apply(const Look& look, const Color& emission, const Color& leaves) {
  RenderSettings& settings = RenderSettings::of(scene());
  // The check runs before the assignment, so a missing sky material leaves the old sky and the old
  // fog in place.
  settings.skybox = required(look.skybox, "skybox");
  settings.fogDensity = look.fogDensity;
  settings.fogColor = look.fogColor;
  settings.ambientLight = look.ambient;

  Light& sun = *sunLight;
  sun.transform().setEulerAngles(look.sunDirection);
  sun.intensity = look.sunIntensity;
  sun.color = look.sunColor;
  // By now the sun's direction, brightness and colour have changed; a missing flare stops the
  // switch before the water, grading and materials.
  sun.flare = required(look.flare, "sun flare");

  // The renderer must sit on the water object itself, where getComponent looks for it; the error
  // gives the object's path so that it can be found in the scene.
  Renderer* surface = water->getComponent<Renderer>();
  if (!surface) throw std::runtime_error(fmt::format("The water '{}' has no renderer", water->path()));
  surface->material().setTexture("_Reflection", required(look.reflection, "water reflection"));

  // Looked up at every switch rather than stored, so a ColorGrading added or replaced between two
  // calls is the one used.
  ColorGrading* grading = objectLUT->getComponent<ColorGrading>();
  if (!grading) throw std::runtime_error(fmt::format("'{}' has no ColorGrading", objectLUT->path()));
  grading->setLookupTexture(required(look.lookup, "lookup texture"));

  // Pairs each field's address with its name: the address lets the loop recognise the leaf fields,
  // and the name serves the error message. A new material field has to be added here to change
  // with the look. Order matters when two fields hold the same asset, since the later entry's
  // colour then wins.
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
    // Compares the addresses of the fields, not the materials in them. By day matGrass gets colDay
    // and matLeavesA gets colAlt1, even if both were to hold the same asset.
    const bool leaf = material == &matLeavesA || material == &matLeavesB;
    // A missing material stops the loop here, with those listed before it already recoloured.
    required(*material, field)->setColor("_EmisColor", leaf ? leaves : emission);
  }
}

void KOVA_Toggle_Weather::describe(Describer<KOVA_Toggle_Weather>& d) {
  d.summary("Shows or hides the world's weather each time weatherChange is called");
  d.field("toggleObject", &KOVA_Toggle_Weather::toggleObject)
      .doc("one of the two objects that make up the weather, shown and hidden with toggleStaticObject")
      .field("toggleStaticObject", &KOVA_Toggle_Weather::toggleStaticObject)
      .doc("the other object of the weather, shown and hidden with toggleObject")
      .field("pressed", &KOVA_Toggle_Weather::pressed)
      .doc("true while the weather shows; must match the scene as authored (false: no weather)")
      .method("weatherChange", &KOVA_Toggle_Weather::weatherChange);
}

// Flips the state first, so the new value drives both objects and the caption: from false, pressed
// becomes true, the two objects show and "rain begins" is announced. Both objects must be set.
void KOVA_Toggle_Weather::weatherChange() {
  pressed = !pressed;
  toggleObject->setActive(pressed);
  toggleStaticObject->setActive(pressed);
  announce(engine(), {pressed ? "rain begins" : "the rain stops", {}, false});
}

void TimeLord::describe(Describer<TimeLord>& d) {
  d.summary("Watches a timeline, raises an event at its end and gives controls its play, pause and jumps");
  d.field("myDirector", &TimeLord::myDirector)
      .doc("the timeline it drives; a TimelinePlayer on its own object takes the place of this one")
      .field("endingEvent", &TimeLord::endingEvent)
      .doc("raised on every physics step, not once, while the play head is within one step of the end or past it")
      .method("Pause", &TimeLord::Pause)
      .method("Play", &TimeLord::Play)
      .method("ChangeTimePause", &TimeLord::ChangeTimePause)
      .method("ChangeTimePlay", &TimeLord::ChangeTimePlay);
}

void TimeLord::onStart() {
  // Runs before duration is read, so the length comes from the player that will really be driven.
  if (TimelinePlayer* own = getComponent<TimelinePlayer>()) myDirector = own;
  // A copy taken once at start; the end test in onPhysicsStep reads the player's own duration
  // instead.
  duration = myDirector->duration;
}

void TimeLord::onPhysicsStep() {
  TimelinePlayer& director = *myDirector;
  currentTime = director.time();
  // The play head is sampled only once per step and may never be seen exactly at the end, hence
  // the margin of one step. With a duration of 10 s and steps of 0.02 s the event is raised from
  // about 9.98 s on. No flag records that it was raised, so listeners must cope with repeated
  // calls.
  if (currentTime >= director.duration - engine().time().fixedDeltaTime) endingEvent.invoke();
}

void TimeLord::Pause() { myDirector->pause(); }

void TimeLord::Play() { myDirector->play(); }

// Jumps to a whole number of seconds and holds there. A play head held within one step of the end
// keeps endingEvent firing on each physics step, paused or not.
void TimeLord::ChangeTimePause(int theTime) {
  myDirector->pause();
  myDirector->setTime(theTime);
}

// Same jump with the timeline running; theTime is passed on without being checked against the
// duration.
void TimeLord::ChangeTimePlay(int theTime) {
  myDirector->play();
  myDirector->setTime(theTime);
}

}  // namespace fernway
