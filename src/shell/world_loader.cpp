/*
 * Loads one of nine named scenes after a fade-out and a wait of set length. A LoadLevel method
 * calls enter, which raises loading and starts the LoadFade sequence; that fades the view, tells
 * the loading indicator if the engine has one, waits, and asks the engine for the scene. Entries
 * count from 1 to 9, and 0 stands for a method name that loads nothing. Within this class loading
 * is lowered again by onStart.
 */
#include "shell/world_loader.hpp"

#include "platform/core/engine.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/loading_indicator.hpp"

namespace fernway {

void KOVA_UI_LoadLevel::describe(Describer<KOVA_UI_LoadLevel>& d) {
  d.summary("Loads a world when a menu button asks: fades out, waits, loads the scene by name");
  d.field("SceneName1", &KOVA_UI_LoadLevel::SceneName1)
      .doc("the scene (by its name in scenes.yaml) that LoadLevel1 loads; empty: none")
      .field("SceneName2", &KOVA_UI_LoadLevel::SceneName2)
      .doc("the scene (by its name in scenes.yaml) that LoadLevel2 loads; empty: none")
      .field("SceneName3", &KOVA_UI_LoadLevel::SceneName3)
      .doc("the scene (by its name in scenes.yaml) that LoadLevel3 loads; empty: none")
      .field("SceneName4", &KOVA_UI_LoadLevel::SceneName4)
      .doc("the scene (by its name in scenes.yaml) that LoadLevel4 loads; empty: none")
      .field("SceneName5", &KOVA_UI_LoadLevel::SceneName5)
      .doc("the scene (by its name in scenes.yaml) that LoadLevel5 loads; empty: none")
      .field("SceneName6", &KOVA_UI_LoadLevel::SceneName6)
      .doc("the scene (by its name in scenes.yaml) that LoadLevel6 loads; empty: none")
      .field("SceneName7", &KOVA_UI_LoadLevel::SceneName7)
      .doc("the scene (by its name in scenes.yaml) that LoadLevel7 loads; empty: none")
      .field("SceneName8", &KOVA_UI_LoadLevel::SceneName8)
      .doc("the scene (by its name in scenes.yaml) that LoadLevel8 loads; empty: none")
      .field("SceneName9", &KOVA_UI_LoadLevel::SceneName9)
      .doc("the scene (by its name in scenes.yaml) that LoadLevel9 loads; empty: none")
      .field("fadeObject", &KOVA_UI_LoadLevel::fadeObject)
      .doc("the object whose ScreenFade fades the view out before the load")
      .field("loading", &KOVA_UI_LoadLevel::loading)
      .doc("a load is under way: further requests are ignored (cleared when the scene starts)")
      .method("LoadLevel1", &KOVA_UI_LoadLevel::LoadLevel1)
      .method("LoadLevel2", &KOVA_UI_LoadLevel::LoadLevel2)
      .method("LoadLevel3", &KOVA_UI_LoadLevel::LoadLevel3)
      .method("LoadLevel4", &KOVA_UI_LoadLevel::LoadLevel4)
      .method("LoadLevel5", &KOVA_UI_LoadLevel::LoadLevel5)
      .method("LoadLevel6", &KOVA_UI_LoadLevel::LoadLevel6)
      .method("LoadLevel7", &KOVA_UI_LoadLevel::LoadLevel7)
      .method("LoadLevel8", &KOVA_UI_LoadLevel::LoadLevel8)
      .method("LoadLevel9", &KOVA_UI_LoadLevel::LoadLevel9);
}

void KOVA_UI_LoadLevel::onStart() { loading = false; }

void KOVA_UI_LoadLevel::enter(int entry) {
  // The flag goes up before the sequence starts, so a second press during the 2 s wait begins no
  // second fade and no second load.
  if (loading) return;
  loading = true;
  startSequence(LoadFade(entry));
}

Sequence KOVA_UI_LoadLevel::LoadFade(int entry) {
  // A missing fade object is the designer's error: the dereference ends the sequence.
  fadeObject->getComponent<ScreenFade>()->fadeOut();
  // The indicator is optional. It is told the scene and the length of the wait before the sequence
  // suspends, so it has the whole wait to show itself.
  if (auto* indicator = engine().findSystem<LoadingIndicator>())
    indicator->begin(engine(), sceneName(entry), kWaitBeforeLoad);
  co_await waitSeconds(kWaitBeforeLoad);
  // The name is read again after the wait, so a change to the scene field in between decides what
  // is loaded.
  engine().loadScene(sceneName(entry));
}

// Gives the place in the table plus one: "LoadLevel3" stands at index 2 and yields 3. The whole
// name must match, so "LoadFade3" or "loadlevel3" yields 0.
int KOVA_UI_LoadLevel::entryLoadedBy(std::string_view method) {
  static constexpr std::string_view kMethods[] = {"LoadLevel1", "LoadLevel2", "LoadLevel3", "LoadLevel4", "LoadLevel5",
                                                  "LoadLevel6", "LoadLevel7", "LoadLevel8", "LoadLevel9"};
  for (int i = 0; i < 9; ++i) {
    if (kMethods[i] == method) return i + 1;
  }
  return 0;
}

const std::string& KOVA_UI_LoadLevel::sceneName(int entry) const {
  // A table of pointers, so that the reference returned is to the member itself and stays good as
  // long as the component does. The caller keeps entry within 1 to 9.
  const std::string* names[] = {&SceneName1, &SceneName2, &SceneName3, &SceneName4, &SceneName5,
                                &SceneName6, &SceneName7, &SceneName8, &SceneName9};
  return *names[entry - 1];
}

}  // namespace fernway
