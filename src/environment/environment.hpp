#pragma once
// The environment: the day-and-night and weather switches and the timeline wrapper.

namespace fernway {

class ComponentRegistry;

void registerEnvironmentComponents(ComponentRegistry& registry);

}  // namespace fernway
