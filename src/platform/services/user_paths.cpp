/*
 * Finds the user's folders from the environment and connects the preferences and the analytics
 * client to their files. Failures are logged rather than returned, and one service's failure does
 * not stop the other from being set up. The preferences go first, so the analytics client is
 * handed them after their store, if one opened, is attached.
 */
#include "platform/services/user_paths.hpp"

#include <cstdlib>

#include "platform/core/log.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"

namespace fernway {

namespace {

// Builds the path from the environment alone, so the folder it names may not exist yet. With
// HOME=/home/u and XDG_STATE_HOME=state, the relative value is passed over and the result is
// /home/u/.local/state/fernway.
Result<std::filesystem::path> userDir(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
  // getenv returns null for an unset variable, so the pointer is tested before its first
  // character.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "fernway";
  const char* home = std::getenv("HOME");
  if (home && *home && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / underHome / "fernway";
  }
  return Failure{std::string("neither $") + variable + " nor $HOME names a folder"};
}

}  // namespace

Result<std::filesystem::path> userConfigDir() { return userDir("XDG_CONFIG_HOME", ".config"); }
Result<std::filesystem::path> userStateDir() { return userDir("XDG_STATE_HOME", ".local/state"); }
Result<std::filesystem::path> userCacheDir() { return userDir("XDG_CACHE_HOME", ".cache"); }

}  // namespace fernway

namespace fernway {

namespace {

void usePreferenceFile(Preferences& preferences, const std::filesystem::path& file, Log& log) {
  if (auto store = openSqliteStore(file, log); !store) {
    log.error(store.error() + "; the preferences will not be kept");
  } else {
    // Ownership of the store moves to the preferences, and its values replace those set in memory
    // earlier.
    preferences.useStore(std::move(store.value()), &log);
  }
}

void useAnalyticsFile(Analytics& analytics, const std::filesystem::path& file, Preferences& preferences, Log& log) {
  if (auto opened = analytics.writeTo(file, preferences); !opened) log.error(opened.error());
}

}  // namespace

// Each folder is looked up separately: with no HOME and only XDG_CONFIG_HOME absolute, the
// preferences still get their file while the analytics events log an error.
void useUserFiles(Preferences& preferences, Analytics& analytics, Log& log) {
  if (const auto config = userConfigDir(); !config) {
    log.error("No place for the preferences (" + config.error() + "); they will not be kept");
  } else {
    usePreferenceFile(preferences, config.value() / "preferences.db", log);
  }
  if (const auto state = userStateDir(); !state) {
    log.error("No place for the analytics events (" + state.error() + ")");
  } else {
    useAnalyticsFile(analytics, state.value() / "analytics.jsonl", preferences, log);
  }
}

void useProfileFiles(Preferences& preferences, Analytics& analytics, const std::filesystem::path& dir, Log& log) {
  usePreferenceFile(preferences, dir / "preferences.db", log);
  useAnalyticsFile(analytics, dir / "analytics.jsonl", preferences, log);
}

}  // namespace fernway
