/*
 * Adds the canvas, label, pointer, control and layout component types to the registry, one call
 * per type; a new ui component needs its own line.
 */
#include "platform/ui/ui.hpp"

#include "platform/core/reflection.hpp"

namespace fernway {

void registerUiComponents(ComponentRegistry& registry) {
  registry.add<Canvas>();
  registry.add<Text>();
  registry.add<WorldButton>();
  registry.add<UiPointer>();
  registry.add<Image>();
  registry.add<UiButton>();
  registry.add<ToggleGroup>();
  registry.add<Toggle>();
  registry.add<Slider>();
  registry.add<ScrollList>();
  registry.add<RectTransform>();
}

}  // namespace fernway
