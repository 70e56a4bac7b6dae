#pragma once
// The user's folders for fernway's own files, after the XDG base-directory rules: a variable that
// is unset, empty or not an absolute path falls back to the folder under $HOME.

#include <filesystem>

#include "platform/core/result.hpp"

namespace fernway {

// $XDG_CONFIG_HOME/fernway, else ~/.config/fernway.
Result<std::filesystem::path> userConfigDir();
// $XDG_STATE_HOME/fernway, else ~/.local/state/fernway.
Result<std::filesystem::path> userStateDir();
// $XDG_CACHE_HOME/fernway, else ~/.cache/fernway: what a run may lose (it is made again).
Result<std::filesystem::path> userCacheDir();

}  // namespace fernway

namespace fernway {

class Log;
class Preferences;
class Analytics;

// Points the preferences at preferences.db in the user's configuration folder and the analytics
// client at analytics.jsonl in the state folder. What cannot be opened is logged, and that
// service keeps working in memory, so the run goes on with defaults.
void useUserFiles(Preferences& preferences, Analytics& analytics, Log& log);
// The same with both files in one folder of the caller's choosing (made if missing).
void useProfileFiles(Preferences& preferences, Analytics& analytics, const std::filesystem::path& dir, Log& log);

}  // namespace fernway
