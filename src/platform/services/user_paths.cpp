#include "platform/services/user_paths.hpp"

#include <cstdlib>

namespace fernway {

namespace {

Result<std::filesystem::path> userDir(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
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

}  // namespace fernway
