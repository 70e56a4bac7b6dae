#include "shell/load_failure_notice.hpp"

#include <fmt/format.h>

#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/camera.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/xr/screen_fade.hpp"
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

  // In front of the eyes, below the middle of the view where menus stand, over the ground.
  const Camera* camera = current.findFirst<Camera>();
  SceneObject& notice = current.createObject(kObjectName, camera ? &camera->transform() : nullptr);
  notice.transform().setLocalPosition(camera ? Vec3(0.0f, -0.42f, 1.2f) : Vec3(0.0f, 1.2f, 1.2f));
  notice.transform().setLocalScale(Vec3(0.001f));
  notice.addComponent<Canvas>();
  SceneObject& label = current.createObject("Text", &notice.transform());
  Text& text = label.addComponent<Text>();
  text.text = noticeText(scene, message);
  text.fontSize = 40;
  text.size = Vec2(1100.0f, 260.0f);
  text.color = Color(1.0f, 0.93f, 0.8f, 1.0f);
  engine.destroy(notice, kShowSeconds);
}

}  // namespace fernway
