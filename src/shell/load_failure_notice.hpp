#pragma once
// When a scene asked for during play cannot be built, the user is not left in the dark: the
// current scene fades back in, its world loaders take requests again, and a notice in front of
// the view says what failed for a few seconds (the log keeps the full message).

#include <string>
#include <string_view>

#include "platform/core/engine.hpp"

namespace fernway {

class LoadFailureNotice : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::LoadNotice;
  static constexpr float kShowSeconds = 6.0f;
  static constexpr const char* kObjectName = "LoadFailureNotice";

  // "'Meadow' could not be loaded" and the reason without its file and line.
  static std::string noticeText(std::string_view scene, const std::string& message);

  void sceneLoadFailed(Engine& engine, std::string_view scene, const std::string& message) override;
};

}  // namespace fernway
