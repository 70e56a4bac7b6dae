#include "content/components.hpp"

#include "content/world_button.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/screen_fader.hpp"
#include "shell/world_loader.hpp"

namespace fernway {

void registerAllComponents(ComponentRegistry& registry) {
  // Engine layer.
  registry.add<ScreenFade>();
  registry.add<WorldButton>();
  // Application shell.
  registry.add<KOVA_UI_LoadLevel>();
  registry.add<VRFadeScript>();
}

}  // namespace fernway
