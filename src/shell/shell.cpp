/*
 * Registers the shell's component types and searches a scene for event bindings that lead to a
 * world the scene list lacks. The search goes from a component's reflected fields to its events,
 * from an event to its bindings, and from a binding's method name to the loader entry whose scene
 * name is looked up.
 */
#include "shell/shell.hpp"

#include <set>
#include <utility>

#include <fmt/format.h>

#include "platform/core/event.hpp"
#include "platform/core/reflection.hpp"
#include "platform/core/scene.hpp"

namespace fernway {

void registerShellComponents(ComponentRegistry& registry) {
  registry.add<KOVA_UI_LoadLevel>();
  registry.add<VRFadeScript>();
  registry.add<FernwayPlayerManager>();
  registry.add<KOVA_UI_Pause>();
  registry.add<KOVA_UI_Save>();
  registry.add<KOVA_UI_MainMenuHelp>();
  registry.add<KOVA_UI_SoundFX>();
  registry.add<KOVA_UI_Settings>();
  registry.add<SettingsManager>();
  registry.add<SettingsPages>();
  registry.add<ComfortSettings>();
  registry.add<SoundSettings>();
  registry.add<SliderData>();
  registry.add<SliderResult>();
  registry.add<KOVA_Mute>();
  registry.add<PreformanceSettings>();
  registry.add<FrameRateLimiter>();
  registry.add<ControlsHelp>();
  registry.add<BodySettings>();
}

void checkShellScene(const Scene& scene, const SceneList& list, SceneFindings& found) {
  // Keyed by loader and entry, so two buttons bound to the same entry of one loader give a single
  // error, while the same entry number on another loader is reported by itself.
  std::set<std::pair<const Component*, int>> reported;
  for (const Component* source : scene.components()) {
    for (const FieldInfo& f : source->typeInfo().fields) {
      if (f.type->kind != FieldKind::Event) continue;
      const EventBase& event = *f.type->asEvent(const_cast<void*>(f.in(*source)));
      for (const EventBinding& b : event.bindings()) {
        const auto* loader = dynamic_cast<const KOVA_UI_LoadLevel*>(b.target.get());
        if (!loader || !b.method) continue;
        const int entry = KOVA_UI_LoadLevel::entryLoadedBy(b.method->name);
        // 0 means that the bound method loads no world; it must not reach sceneName, which takes 1
        // to 9.
        if (entry == 0) continue;
        const std::string& name = loader->sceneName(entry);
        if (list.find(name) || !reported.insert({loader, entry}).second) continue;
        found.errors.push_back(fmt::format("'{}' ({}.{}) is bound to {}, whose scene '{}' is not in the scene list",
                                           source->object().path(), source->typeInfo().name, f.name, b.method->name,
                                           name));
      }
    }
  }
}

}  // namespace fernway
