#pragma once

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

// The settings page's further pages. Each is a child of the settings page; opening one hides the
// page's own controls (its other children, but for the tab strip) until Back, and every showing
// of the settings page starts on its own controls.
class SettingsPages : public Component {
  FERNWAY_COMPONENT(SettingsPages)

 public:
  std::vector<Ref<SceneObject>> pages;
  Ref<SceneObject> tabs;

  static void describe(Describer<SettingsPages>& d);

  void Open(int page);
  void Back();

  // The page shown, or -1 for the settings page's own controls.
  int shownPage() const { return shown_; }

  void onEnable() override;

 private:
  bool isPage(const SceneObject& child) const;

  int shown_ = -1;
};

}  // namespace fernway
