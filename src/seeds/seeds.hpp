#pragma once
// Seeds and growth: choosing and firing seeds, landing, growth limits, bursts and lifetimes.

namespace fernway {

class ComponentRegistry;

void registerSeedsComponents(ComponentRegistry& registry);

}  // namespace fernway
