/*
 * Makes the flock's two component types known to the component registry.
 */
#include "platform/flock/flock.hpp"

#include "platform/core/reflection.hpp"

namespace fernway {

void registerFlockComponents(ComponentRegistry& registry) {
  registry.add<BirdFlock>();
  registry.add<LandingSpot>();
}

}  // namespace fernway
