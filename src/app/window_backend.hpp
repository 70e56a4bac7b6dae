#pragma once

#include <memory>
#include <string>

#include "app/frame_driver.hpp"

namespace fernway {

// The desktop window with its renderer, when this build has one; null with the reason otherwise.
std::unique_ptr<FrameBackend> makeWindowBackend(std::string& why);

}  // namespace fernway
