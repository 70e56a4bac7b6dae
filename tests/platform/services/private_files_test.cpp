/*
 * Checks that the settings and analytics files, and the folders made for them, are open to their
 * owner alone. The fixture clears the umask and points the XDG variables into a temporary root,
 * then restores both. The test writes through both services before it looks at the modes, since
 * the files have to exist first.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/services/analytics.hpp"
#include "platform/services/preferences.hpp"
#include "platform/services/user_paths.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;

// Keeps the nine permission bits and drops the file type that stat reports with them.
unsigned modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// The user's folders point into a test folder, under the most permissive umask.
class PrivateFilesTest : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("fernway-private-" + std::to_string(getpid()));
  // Cleared in a member initialiser, so it is already in force when the constructor body makes
  // root, which therefore gets 0777.
  mode_t savedUmask = ::umask(0);
  std::optional<std::string> savedConfig = get("XDG_CONFIG_HOME"), savedState = get("XDG_STATE_HOME");

  PrivateFilesTest() {
    fs::remove_all(root);
    fs::create_directories(root);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // Two missing levels, so that a parent made on the way is checked as well as the last folder.
    setenv("XDG_STATE_HOME", (root / "state" / "deeper").c_str(), 1);
  }
  ~PrivateFilesTest() override {
    ::umask(savedUmask);
    restore("XDG_CONFIG_HOME", savedConfig);
    restore("XDG_STATE_HOME", savedState);
    fs::remove_all(root);
  }
  static std::optional<std::string> get(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
};

TEST_F(PrivateFilesTest, TheStoreAndTheEventsAreTheUsersAloneWhateverTheUmask) {
  Log log;
  Preferences preferences;
  Analytics analytics;
  // Runs after the fixture has redirected the variables, so the real user's folders are not
  // touched.
  useUserFiles(preferences, analytics, log);
  ASSERT_TRUE(preferences.persistent());
  preferences.setInt("vis", 1);
  ASSERT_TRUE(preferences.commit(&log));
  analytics.sendEvent("Orb Seed");
  analytics.flush();

  const fs::path config = root / "config", state = root / "state";
  for (const fs::path& folder : {config, config / "fernway", state, state / "deeper", state / "deeper" / "fernway"}) {
    EXPECT_EQ(modeOf(folder), 0700u) << folder;
  }
  const fs::path store = config / "fernway" / "preferences.db";
  // These companions are checked while preferences is alive, because SQLite normally removes them
  // when the last connection closes.
  fs::path wal = store, shm = store;
  wal += "-wal";
  shm += "-shm";
  for (const fs::path& file : {store, wal, shm, state / "deeper" / "fernway" / "analytics.jsonl"}) {
    EXPECT_EQ(modeOf(file), 0600u) << file;
  }
  EXPECT_EQ(modeOf(root), 0777u) << "a folder that was there (made under this umask) is left as it was";
}

}  // namespace
}  // namespace fernway::testing
