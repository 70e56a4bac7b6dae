#include "app/window_backend.hpp"

namespace fernway {

std::unique_ptr<FrameBackend> makeWindowBackend(std::string& why) {
  why = "this build has no window backend yet";
  return nullptr;
}

}  // namespace fernway
