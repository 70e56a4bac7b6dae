/*
 * Shows a notice when the number of reported preference problems has changed since the last look
 * and a problem still stands; an unchanged number ends the update early.
 */
#include "shell/store_notice.hpp"

#include "platform/services/preferences.hpp"
#include "shell/view_notice.hpp"

namespace fernway {

void StoreNotice::update(Engine& engine) {
  const Preferences* preferences = engine.findSystem<Preferences>();
  if (!preferences || preferences->problemsReported() == shown_) return;
  shown_ = preferences->problemsReported();
  if (!preferences->problem()) return;  // over before a frame could show it
  showViewNotice(engine, kObjectName,
                 "settings cannot be saved: " + std::string(describe(preferences->problem()->fault)), kShowSeconds);
}

}  // namespace fernway
