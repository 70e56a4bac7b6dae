#pragma once
// The flocking module: birds that flock about a home area and land on called landing spots.

#include "platform/flock/bird_flock.hpp"

namespace fernway {

class ComponentRegistry;

void registerFlockComponents(ComponentRegistry& registry);

}  // namespace fernway
