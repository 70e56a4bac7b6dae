#pragma once

#include <string>
#include <string_view>

#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/sequence.hpp"

namespace fernway {

// The menu's world buttons: the first press fades the view out through the headset's screen
// fade and loads its world 2 s later; every later press is ignored.
class KOVA_UI_LoadLevel : public Component {
  FERNWAY_COMPONENT(KOVA_UI_LoadLevel)

 public:
  std::string SceneName1, SceneName2, SceneName3, SceneName4, SceneName5, SceneName6, SceneName7, SceneName8,
      SceneName9;
  Ref<SceneObject> fadeObject;
  bool loading = false;

  static void describe(Describer<KOVA_UI_LoadLevel>& d);

  void LoadLevel1() { enter(1); }
  void LoadLevel2() { enter(2); }
  void LoadLevel3() { enter(3); }
  void LoadLevel4() { enter(4); }
  void LoadLevel5() { enter(5); }
  void LoadLevel6() { enter(6); }
  void LoadLevel7() { enter(7); }
  void LoadLevel8() { enter(8); }
  void LoadLevel9() { enter(9); }

  Sequence LoadFade1() { return LoadFade(1); }
  Sequence LoadFade2() { return LoadFade(2); }
  Sequence LoadFade3() { return LoadFade(3); }
  Sequence LoadFade4() { return LoadFade(4); }
  Sequence LoadFade5() { return LoadFade(5); }
  Sequence LoadFade6() { return LoadFade(6); }
  Sequence LoadFade7() { return LoadFade(7); }
  Sequence LoadFade8() { return LoadFade(8); }
  Sequence LoadFade9() { return LoadFade(9); }

  // The wait between the fade-out and the load, fixed whatever the fade's own time.
  static constexpr float kWaitBeforeLoad = 2.0f;

  void onStart() override;

  // The entry (1 to 9) that the bindable method `method` loads; 0 for any other method.
  static int entryLoadedBy(std::string_view method);
  // The scene name of entry 1 to 9.
  const std::string& sceneName(int entry) const;

 private:
  void enter(int entry);
  Sequence LoadFade(int entry);
};

}  // namespace fernway
