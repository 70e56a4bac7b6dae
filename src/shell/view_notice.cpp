#include "shell/view_notice.hpp"

#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/camera.hpp"
#include "platform/ui/canvas.hpp"

namespace fernway {

void showViewNotice(Engine& engine, std::string_view name, std::string text, float seconds) {
  Scene& current = engine.scene();
  // In front of the eyes, below the middle of the view where menus stand, over the ground.
  const Camera* camera = current.findFirst<Camera>();
  SceneObject& notice = current.createObject(std::string(name), camera ? &camera->transform() : nullptr);
  notice.transform().setLocalPosition(camera ? Vec3(0.0f, -0.42f, 1.2f) : Vec3(0.0f, 1.2f, 1.2f));
  notice.transform().setLocalScale(Vec3(0.001f));
  notice.addComponent<Canvas>();
  SceneObject& label = current.createObject("Text", &notice.transform());
  Text& shown = label.addComponent<Text>();
  shown.text = std::move(text);
  shown.fontSize = 40;
  shown.size = Vec2(1100.0f, 260.0f);
  shown.color = Color(1.0f, 0.93f, 0.8f, 1.0f);
  engine.destroy(notice, seconds);
}

}  // namespace fernway
