#include "platform/ui/ui.hpp"

#include "platform/core/reflection.hpp"

namespace fernway {

void registerUiComponents(ComponentRegistry& registry) {
  registry.add<Canvas>();
  registry.add<Text>();
  registry.add<WorldButton>();
}

}  // namespace fernway
