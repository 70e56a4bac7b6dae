/*
 * Swaps the direct children of one object between the controls the page starts with and a single
 * further page, by switching their active state. Open activates the chosen page and deactivates
 * its siblings, Back activates whatever is no page, and both pass over the tab strip. Enabling the
 * component runs Back, so shown_ is -1 again at each new showing.
 */
#include "shell/settings_pages.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/transform.hpp"

namespace fernway {

void SettingsPages::describe(Describer<SettingsPages>& d) {
  d.summary("The settings page's further pages: Open(i) shows page i in place of the page's own controls");
  d.field("pages", &SettingsPages::pages)
      .doc("children of this object, each a page; Open(i) shows the i-th (from 0)")
      .field("tabs", &SettingsPages::tabs)
      .doc("a child that stays shown on every page: the buttons that open them")
      .method("Open", &SettingsPages::Open)
      .method("Back", &SettingsPages::Back);
}

bool SettingsPages::isPage(const SceneObject& child) const {
  return std::any_of(pages.begin(), pages.end(), [&](const Ref<SceneObject>& p) { return p.get() == &child; });
}

void SettingsPages::Open(int page) {
  // Checked before a child is touched: a negative index, one past the end or an empty reference
  // leaves the view and shown_ as they were.
  if (page < 0 || page >= static_cast<int>(pages.size()) || !pages[static_cast<size_t>(page)]) {
    engine().log().error(fmt::format("settings: '{}' has no page {}", object().path(), page));
    return;
  }
  for (Transform* child : object().transform().children()) {
    SceneObject& c = child->object();
    if (tabs && &c == tabs.get()) continue;
    c.setActive(&c == pages[static_cast<size_t>(page)].get());
  }
  shown_ = page;
}

void SettingsPages::Back() {
  for (Transform* child : object().transform().children()) {
    SceneObject& c = child->object();
    if (tabs && &c == tabs.get()) continue;
    c.setActive(!isPage(c));
  }
  shown_ = -1;
}

void SettingsPages::onEnable() { Back(); }

}  // namespace fernway
