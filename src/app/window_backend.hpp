#pragma once

#include <memory>

#include "app/desktop/display.hpp"
#include "app/frame_driver.hpp"

namespace fernway {

// The OpenGL renderer as the driver's backend: a desktop window with the desktop controls, or
// offscreen pictures, or none where there is no GL at all (each fallback said in the log).
std::unique_ptr<FrameBackend> makeGlBackend(const desktop::DisplayOptions& options);

}  // namespace fernway
