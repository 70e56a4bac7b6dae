#pragma once
// A few lines of text in front of the view for some seconds, for what the user must know.

#include <string>
#include <string_view>

#include "platform/core/engine.hpp"

namespace fernway {

// Shown under the object `name` in the current scene, held by its camera (or standing in front
// of the start when it has none), and taken away after `seconds`.
void showViewNotice(Engine& engine, std::string_view name, std::string text, float seconds);

}  // namespace fernway
