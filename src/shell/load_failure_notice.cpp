#include "shell/load_failure_notice.hpp"

#include <fmt/format.h>

#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/view_notice.hpp"
#include "shell/world_loader.hpp"

namespace fernway {

namespace {

constexpr std::size_t kLongestReason = 160;

}  // namespace

std::string LoadFailureNotice::noticeText(std::string_view scene, const std::string& message) {
  // "Scene 'X' couldn't be loaded: FILE:LINE: object 'A', field 'B': WHAT" -> what follows the
  // file and line, first problem only.
  std::string reason = message.substr(0, message.find('\n'));
  if (const auto colon = reason.find(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
  if (const auto line = reason.find(": "); line != std::string::npos && reason.find(".yaml:") < line) {
    reason = reason.substr(line + 2);
  }
  if (reason.size() > kLongestReason) reason = reason.substr(0, kLongestReason - 3) + "...";
  return fmt::format("'{}' could not be loaded\n{}\n(the log has the details)", scene, reason);
}

void LoadFailureNotice::sceneLoadFailed(Engine& engine, std::string_view scene, const std::string& message) {
  Scene& current = engine.scene();
  for (ScreenFade* fade : current.findAll<ScreenFade>()) {
    if (fade->alpha() > 0.0f || fade->fading()) fade->fadeIn();
  }
  for (KOVA_UI_LoadLevel* loader : current.findAll<KOVA_UI_LoadLevel>()) loader->loading = false;

  showViewNotice(engine, kObjectName, noticeText(scene, message), kShowSeconds);
}

}  // namespace fernway
