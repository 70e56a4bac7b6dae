#include "shell/load_failure_notice.hpp"

#include <fmt/format.h>

#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/camera.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/world_loader.hpp"

namespace fernway {

namespace {

constexpr std::size_t kLongestReason = 160;
// The text's rect, in the notice's millimetres.
const Vec2 kSize(1100.0f, 260.0f);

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

  // In front of the eyes, above the middle of the view: menus and panels stand at the middle and
  // below it, and the notice must not cover the buttons that work again. A dark backing keeps it
  // legible over the sky.
  const Camera* camera = current.findFirst<Camera>();
  SceneObject& notice = current.createObject(kObjectName, camera ? &camera->transform() : nullptr);
  notice.transform().setLocalPosition(camera ? Vec3(0.0f, 0.36f, 1.2f) : Vec3(0.0f, 2.0f, 1.2f));
  notice.transform().setLocalScale(Vec3(0.001f));
  notice.addComponent<Canvas>();
  Image& backing = current.createObject("Backing", &notice.transform()).addComponent<Image>();
  backing.size = Vec2(kSize.x + 60.0f, kSize.y + 20.0f);
  backing.color = Color(0.05f, 0.06f, 0.07f, 0.72f);
  SceneObject& label = current.createObject("Text", &notice.transform());
  Text& text = label.addComponent<Text>();
  text.text = noticeText(scene, message);
  text.fontSize = 40;
  text.size = kSize;
  text.color = Color(1.0f, 0.93f, 0.8f, 1.0f);
  engine.destroy(notice, kShowSeconds);
}

}  // namespace fernway
