#include "shell/view_notice.hpp"

#include "platform/core/scene.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/render/camera.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"

namespace fernway {

void showViewNotice(Engine& engine, std::string_view name, std::string text, float seconds) {
  Scene& current = engine.scene();
  // In front of the eyes, above the middle of the view: menus and panels stand at the middle and
  // below it, and the notice must not cover the buttons that work again. A dark backing keeps it
  // legible over the sky.
  const Vec2 size(1100.0f, 260.0f);
  const Camera* camera = current.findFirst<Camera>();
  SceneObject& notice = current.createObject(std::string(name), camera ? &camera->transform() : nullptr);
  notice.transform().setLocalPosition(camera ? Vec3(0.0f, 0.36f, 1.2f) : Vec3(0.0f, 2.0f, 1.2f));
  notice.transform().setLocalScale(Vec3(0.001f));
  notice.addComponent<Canvas>();
  Image& backing = current.createObject("Backing", &notice.transform()).addComponent<Image>();
  backing.size = Vec2(size.x + 60.0f, size.y + 20.0f);
  backing.color = Color(0.05f, 0.06f, 0.07f, 0.72f);
  SceneObject& label = current.createObject("Text", &notice.transform());
  Text& shown = label.addComponent<Text>();
  shown.text = std::move(text);
  shown.fontSize = 40;
  shown.size = size;
  shown.color = Color(1.0f, 0.93f, 0.8f, 1.0f);
  engine.destroy(notice, seconds);
}

}  // namespace fernway
