#include "environment/environment.hpp"

#include "environment/time_of_day.hpp"
#include "platform/core/reflection.hpp"

namespace fernway {

void registerEnvironmentComponents(ComponentRegistry& registry) {
  registry.add<KOVA_Toggle_TimeOfDay>();
  registry.add<KOVA_Toggle_Weather>();
  registry.add<TimeLord>();
}

}  // namespace fernway
