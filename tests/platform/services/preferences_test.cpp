/*
 * Runs typed settings through memory, an SQLite file and a live engine, and checks how the
 * configuration folder is chosen from the environment. The file tests share a fixture that owns a
 * temporary folder. Values are written through one connection and read back through another, so
 * what is seen has been through the file. Damaged files and environment variables are tables of
 * cases, each table run through one test body; the environment cases change this process's
 * variables and put them back afterwards.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "platform/services/preferences.hpp"
#include "platform/services/user_paths.hpp"
#include "testing/case_name.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A folder of its own for each test, removed after it.
class PreferenceFileTest : public EngineFixture {
 protected:
  // Must stay declared before file, which is built from it: members are initialised in declaration
  // order.
  fs::path dir = fs::temp_directory_path() / folderName();
  fs::path file = dir / "preferences.db";

  PreferenceFileTest() {
    // Clears what a killed run with the same process id may have left, so that no test starts on
    // old data.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~PreferenceFileTest() override { fs::remove_all(dir); }

  // A table's case is named "Test/case": its slash would make a nested folder.
  static std::string folderName() {
    // The process id keeps test programs running at the same time out of each other's folders.
    std::string name = "fernway-prefs-" + std::to_string(getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
  }

  Preferences open() {
    auto store = openSqliteStore(file, engine.log());
    // The message is evaluated only when the check fails, so error() is not asked of a good
    // result. The test then goes on with a null store.
    EXPECT_TRUE(store) << store.error();
    return Preferences(store ? std::move(store.value()) : nullptr);
  }
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      // The prefix ends in ".damaged-", so the live file and its "-wal" and "-shm" companions are
      // not counted.
      if (e.path().filename().string().starts_with("preferences.db.damaged-")) out.push_back(e.path());
    }
    return out;
  }
};

TEST(PreferencesTest, ReadsTakeTheDefaultWhenTheKeyIsMissingOrOfAnotherType) {
  Preferences p;
  EXPECT_EQ(p.getInt("vis", 7), 7);
  p.setString("vis", "on");
  // The stored text is not converted: an int read of a string gives the caller's default.
  EXPECT_EQ(p.getInt("vis", 7), 7);
  EXPECT_EQ(p.getFloat("vis", 0.5f), 0.5f);
  EXPECT_EQ(p.getString("vis"), "on");
  EXPECT_TRUE(p.hasKey("vis"));
  // A key holds one value of one type. The int replaces the string, so the string read below falls
  // back to "none".
  p.setInt("vis", 1);
  EXPECT_EQ(p.getInt("vis", 7), 1);
  EXPECT_EQ(p.getString("vis", "none"), "none");
  p.deleteKey("vis");
  EXPECT_FALSE(p.hasKey("vis"));
}

TEST_F(PreferenceFileTest, ValuesOfEachTypeSurviveReopening) {
  {
    // The inner scope destroys this Preferences before the second open, so the later reads cannot
    // come from its memory.
    Preferences p = open();
    p.setInt("difficulty", 2);
    p.setFloat("music-volume", 0.25f);
    p.setString("Movement", "Left");
    p.setInt("lotus", 1);
    // Set and deleted before the same commit: the delete must win.
    p.deleteKey("lotus");
    EXPECT_TRUE(p.commit());
  }
  Preferences p = open();
  EXPECT_EQ(p.getInt("difficulty"), 2);
  EXPECT_EQ(p.getFloat("music-volume"), 0.25f);
  EXPECT_EQ(p.getString("Movement"), "Left");
  EXPECT_FALSE(p.hasKey("lotus"));
}

// Keys are bound, never spliced: a key that reads as SQL is only a key.
TEST_F(PreferenceFileTest, AKeyThatLooksLikeSqlIsStoredAsItIs) {
  // Spliced into a statement, the quote and bracket would end the value list and the rest would
  // drop the table.
  const std::string key = "x'); DROP TABLE preferences; --";
  {
    Preferences p = open();
    p.setInt(key, 5);
    p.setInt("tips", 0);
    ASSERT_TRUE(p.commit());
  }
  Preferences p = open();
  EXPECT_EQ(p.getInt(key), 5);
  // The default 1 differs from the stored 0, so reading 0 proves that the row is still there.
  EXPECT_EQ(p.getInt("tips", 1), 0);
}

// Writes a key in its frame hook.
class FrameWriter : public Component {
  FERNWAY_COMPONENT(FrameWriter)

 public:
  int frames = 0;
  // Counts before writing, so three frames store 1, 2 and 3.
  void onFrame() override { engine().system<Preferences>().setInt("vis", ++frames); }
};

TEST_F(PreferenceFileTest, TheEngineCommitsTheFramesWritesAtItsEnd) {
  auto store = openSqliteStore(file, engine.log());
  ASSERT_TRUE(store);
  Preferences& p = engine.install<Preferences>(std::move(store.value()));
  scene().createObject("Writer").addComponent<FrameWriter>();
  runFrames(3);
  // Nothing in this test calls commit, so an empty queue shows that the end of the frame did.
  EXPECT_EQ(p.pendingChanges(), 0u);
  // A second connection sees the last frame's write.
  auto other = openSqliteStore(file, engine.log());
  ASSERT_TRUE(other);
  // The first connection is still open here, so 3 can come only from committed data.
  EXPECT_EQ(Preferences(std::move(other.value())).getInt("vis"), 3);
}

struct DamagedCase {
  std::string name;
  std::string content;
};

class DamagedStoreTest : public PreferenceFileTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedStoreTest, IsReportedMovedAsideAndReplacedByAFreshOne) {
  { std::ofstream(file, std::ios::binary) << GetParam().content; }
  // Set up before open(), which is the call that logs the error.
  ExpectLog expected(engine.log(), LogLevel::Error, "is damaged");
  Preferences p = open();
  ASSERT_TRUE(p.persistent());
  EXPECT_EQ(p.getFloat("music-volume", 0.3f), 0.3f);
  const auto aside = asideFiles();
  // An assertion, not an expectation, because aside[0] is read next.
  ASSERT_EQ(aside.size(), 1u);
  std::ifstream kept(aside[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), GetParam().content) << "the damaged file is kept";
  p.setInt("vis", 1);
  ASSERT_TRUE(p.commit());
  // Opens the replacement a second time, while p still has it open, to read the value from the
  // file.
  EXPECT_EQ(open().getInt("vis"), 1);
}

// Builds a header with nothing behind it: 15 characters, a zero byte and 84 filler bytes make 100,
// the length of an SQLite file header. The zero is pushed separately because a string built from a
// literal stops before its terminator.
std::string truncatedDatabase() {
  std::string header = "SQLite format 3";
  header.push_back('\0');
  header += std::string(84, '\x7f');
  return header;
}

INSTANTIATE_TEST_SUITE_P(Contents, DamagedStoreTest,
                         ::testing::Values(DamagedCase{"Text", "this is not a database at all\n"},
                                           DamagedCase{"TruncatedHeader", truncatedDatabase()},
                                           DamagedCase{"Zeros", std::string(8192, '\0') + "x"}),
                         byName);

// The parent of the wanted file is itself a regular file, so creation fails whatever the
// permissions, for root too.
TEST_F(PreferenceFileTest, AStoreThatCannotBeCreatedIsAFailureNotACrash) {
  { std::ofstream(dir / "blocker") << "a file where a folder should be"; }
  auto store = openSqliteStore(dir / "blocker" / "preferences.db", engine.log());
  ASSERT_FALSE(store);
  EXPECT_THAT(store.error(), HasSubstr("cannot create"));
}

struct PathCase {
  std::string name;
  // Null means the variable is unset, which is a different case from set but empty.
  const char* xdg;
  const char* home;
  std::string expected;  // empty: no folder
};

class UserPathTest : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    // Must run before the variables are changed, or TearDown would restore the test's own values.
    saved_ = {get("XDG_CONFIG_HOME"), get("HOME")};
    set("XDG_CONFIG_HOME", GetParam().xdg);
    set("HOME", GetParam().home);
  }
  void TearDown() override {
    set("XDG_CONFIG_HOME", saved_.first ? saved_.first->c_str() : nullptr);
    set("HOME", saved_.second ? saved_.second->c_str() : nullptr);
  }

 private:
  static std::optional<std::string> get(const char* name) {
    const char* v = std::getenv(name);
    // Copied because a later setenv or unsetenv may invalidate the pointer getenv returned.
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // XDG_CONFIG_HOME first, HOME second; an empty optional means the variable was unset and is
  // unset again.
  std::pair<std::optional<std::string>, std::optional<std::string>> saved_;
};

TEST_P(UserPathTest, FollowsTheXdgRules) {
  const auto dir = userConfigDir();
  if (GetParam().expected.empty()) {
    EXPECT_FALSE(dir);
  } else {
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(dir.value(), fs::path(GetParam().expected));
  }
}

// An absolute "/cfg" gives "/cfg/fernway". An unset, empty or relative value falls back to
// ".config" under HOME, and with neither variable there is no folder to return.
INSTANTIATE_TEST_SUITE_P(Variables, UserPathTest,
                         ::testing::Values(PathCase{"Xdg", "/cfg", "/home/u", "/cfg/fernway"},
                                           PathCase{"Unset", nullptr, "/home/u", "/home/u/.config/fernway"},
                                           PathCase{"Empty", "", "/home/u", "/home/u/.config/fernway"},
                                           PathCase{"Relative", "cfg", "/home/u", "/home/u/.config/fernway"},
                                           PathCase{"Nothing", nullptr, nullptr, ""}),
                         byName);

}  // namespace
}  // namespace fernway::testing
