/*
 * The constructor builds the scene objects, then fills the switch's fields with values that tests
 * can tell apart. It does not apply the day set: sun, sky and grading take their values when a
 * test calls timeOfDayChange(). After that, showsNight() and showsDay() compare the live scene
 * with the fields of the switch.
 */
#pragma once
// A world with a day-and-night switch whose every reference is set: a day and a night set that
// differ in each setting, the 19 materials all distinct, a sun, water and a graded camera.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "environment/time_of_day.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/renderers.hpp"

namespace fernway::testing {

// The raw pointers refer to objects and components that live in the scene, so this must not be
// used after the scene is gone. The materials are shared with the switch.
struct DayNightWorld {
  KOVA_Toggle_TimeOfDay* toggle = nullptr;
  SceneObject* day = nullptr;
  SceneObject* night = nullptr;
  MeshRenderer* water = nullptr;
  ColorGrading* grading = nullptr;
  Light* sun = nullptr;
  RenderSettings* settings = nullptr;
  std::vector<AssetRef<Material>> materials;  // in declaration order; 12 and 13 are the leaves

  // All textures hold the same single black pixel, so tests tell them apart by pointer, not by
  // content.
  static AssetRef<Texture> texture(const std::string& name) {
    return std::make_shared<Texture>(name, 1, 1, std::vector<std::uint8_t>{0, 0, 0, 255});
  }

  explicit DayNightWorld(Scene& scene) {
    settings = &RenderSettings::of(scene);
    day = &scene.createObject("Day");
    night = &scene.createObject("Night");
    // Day stays active, which matches a switch that has not been pressed.
    night->setActive(false);
    SceneObject& pond = scene.createObject("Water");
    pond.addComponent<MeshFilter>();
    water = &pond.addComponent<MeshRenderer>();
    // Kept as the shared material so that a test can check whether a change reached it or only the
    // renderer's own copy.
    water->sharedMaterial = std::make_shared<Material>(nullptr, "Water");
    SceneObject& eye = scene.createObject("Eye");
    eye.addComponent<Camera>();
    grading = &eye.addComponent<ColorGrading>();
    sun = &scene.createObject("Sun").addComponent<Light>();
    SceneObject& holder = scene.createObject("Switches");
    holder.setTag("scriptHolder");
    toggle = &holder.addComponent<KOVA_Toggle_TimeOfDay>();
    KOVA_Toggle_TimeOfDay& t = *toggle;
    t.toggleDay = day, t.toggleNight = night, t.water = &pond, t.objectLUT = &eye;
    // The order here fixes the indices tests rely on: matBackgroundB is 11, matLeavesA is 12 and
    // matLeavesB is 13. A slot inserted earlier would shift them all.
    AssetRef<Material>* slots[] = {&t.matGrass,     &t.matGrassBackground, &t.matFlowers,     &t.matGroundCover,
                                   &t.matSpritesA,  &t.matSpritesB,        &t.matSpritesC,    &t.matTreeWallA,
                                   &t.matTreeWallB, &t.matTreeWallC,       &t.matBackgroundA, &t.matBackgroundB,
                                   &t.matLeavesA,   &t.matLeavesB,         &t.matParticlesA,  &t.matParticlesB,
                                   &t.matMiscA,     &t.matMiscB,           &t.matMiscC};
    for (AssetRef<Material>* slot : slots) {
      *slot = std::make_shared<Material>(nullptr, fmt::format("M{}", materials.size()));
      // The name was made from the size before this push, so "M12" sits at index 12. This second
      // reference keeps the material reachable when a test empties the slot.
      materials.push_back(*slot);
    }
    // Each colour uses a different channel, so a material painted with the wrong one cannot
    // compare equal.
    t.colDay = Color(0.1f, 0.0f, 0.0f), t.colNight = Color(0.0f, 0.0f, 0.3f), t.colAlt1 = Color(0.0f, 0.2f, 0.0f);
    t.TextureLUTday = texture("LutDay"), t.TextureLUTnight = texture("LutNight");
    t.waterReflectionDay = texture("WaterDay"), t.waterReflectionNight = texture("WaterNight");
    t.sunLight = sun;
    t.sunflare01 = std::make_shared<LensFlare>("Sun"), t.sunflare02 = std::make_shared<LensFlare>("Moon");
    t.Skybox01 = std::make_shared<Material>(nullptr, "DaySky"),
    t.Skybox02 = std::make_shared<Material>(nullptr, "NightSky");
    t.fogColor01 = Color(0.8f, 0.8f, 0.7f), t.fogColor02 = Color(0.0f, 0.0f, 0.1f);
    t.ambientcolor01 = Color(0.5f, 0.5f, 0.5f), t.ambientcolor02 = Color(0.1f, 0.1f, 0.2f);
    t.fogdensity01 = 0.02f, t.fogdensity02 = 0.05f;
    t.sunDirection01 = Vec3(40.0f, 30.0f, 0.0f), t.sunDirection02 = Vec3(20.0f, 200.0f, 0.0f);
    t.sunIntensity01 = 1.0f, t.sunIntensity02 = 0.3f;
    t.sunColor01 = Color(1.0f, 0.9f, 0.8f), t.sunColor02 = Color(0.5f, 0.6f, 1.0f);
  }

  // Covers one sample of each part of the switch: the flag, the objects, the sky, the flare and
  // the grading. Fog, ambient light, sun colour and direction, water and materials are left for
  // the tests to compare.
  bool showsNight() const {
    return toggle->pressed && night->activeSelf() && !day->activeSelf() && settings->skybox == toggle->Skybox02 &&
           sun->flare == toggle->sunflare02 && grading->lookupTexture == toggle->TextureLUTnight;
  }
  // Not the negation of showsNight(): a switch that stopped halfway makes both false, for instance
  // with the flag flipped but the old sky still set.
  bool showsDay() const {
    return !toggle->pressed && day->activeSelf() && !night->activeSelf() && settings->skybox == toggle->Skybox01 &&
           sun->flare == toggle->sunflare01 && grading->lookupTexture == toggle->TextureLUTday;
  }
};

}  // namespace fernway::testing
