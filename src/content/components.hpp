#pragma once

#include "platform/core/reflection.hpp"

namespace fernway {

// Registers every component class that scene files may name.
void registerAllComponents(ComponentRegistry& registry);

}  // namespace fernway
