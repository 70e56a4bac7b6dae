#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/frame_driver.hpp"
#include "platform/xr/openxr/openxr_session.hpp"

namespace fernway {

// The headset as the driver's backend: an OpenXR session on an offscreen EGL context (or GLX, as
// `binding` and the runtime decide), both eyes drawn by the renderer into the runtime's images
// every frame. Attaching fails with one line when there is no runtime or headset. The first of
// `fonts` that can be used draws text. With `screenshot`, the last eye images drawn are written
// there at the end, side by side.
std::unique_ptr<FrameBackend> makeXrBackend(std::vector<std::string> fonts, BindingChoice binding = BindingChoice::Auto,
                                            std::string screenshot = {});

}  // namespace fernway
