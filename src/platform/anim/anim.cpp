/*
 * Registers the animation module's four component types with the registry the caller passes in.
 */
#include "platform/anim/anim.hpp"

#include "platform/core/reflection.hpp"

namespace fernway {

void registerAnimComponents(ComponentRegistry& registry) {
  registry.add<ClipPlayer>();
  registry.add<SkinnedMesh>();
  registry.add<TimelinePlayer>();
  registry.add<Animator>();
}

}  // namespace fernway
