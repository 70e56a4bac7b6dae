// The preference store under real faults: a full disk (a file-size limit on this process), a
// lock held by another process, read-only folders and files (a read-only bind mount as root,
// permissions otherwise), and files that are not a store. For each: what the run says, that
// it goes on, and that every value stored before is still there afterwards.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <gmock/gmock.h>

#include "platform/services/preferences.hpp"
#include "testing/case_name.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/store_lock.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A fault that lasts until it is lifted (or the object dies). `skip` says why it cannot be
// made here.
struct Fault {
  std::function<void()> lift = [] {};
  std::string skip;
  Fault() = default;
  Fault(const Fault&) = delete;
  Fault& operator=(const Fault&) = delete;
  ~Fault() { lift(); }
  void end() {
    lift();
    lift = [] {};
  }
};

// Files this process writes may not grow past `bytes` (writes past it fail with EFBIG, as on a
// full disk). The test's own output goes to a pipe, which the limit does not touch.
void limitFileSize(Fault& fault, rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limited);
  fault.lift = [saved] { setrlimit(RLIMIT_FSIZE, &saved); };
}

// Another process runs `sql` on the store and holds the lock it takes until the fault is lifted.
void holdLock(Fault& fault, const fs::path& file, const char* sql) {
  auto holder = std::make_shared<testing::StoreLockHolder>(file, sql);
  if (!holder->held()) fault.skip = "the other process could not lock the store";
  fault.lift = [holder] { holder->release(); };
}

// `path` cannot be written, for root too: a read-only bind mount where mounting is allowed,
// else (not root) its permissions.
void makeReadOnly(Fault& fault, const fs::path& path) {
  if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0) {
    if (mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
      fault.lift = [path] { umount2(path.c_str(), MNT_DETACH); };
      return;
    }
    umount2(path.c_str(), MNT_DETACH);
  }
  if (geteuid() == 0) {
    fault.skip = "root writes through any permissions, and mounting is not allowed here";
    return;
  }
  const auto saved = fs::status(path).permissions();
  fs::permissions(path, fs::is_directory(path) ? fs::perms(0555) : fs::perms(0444));
  fault.lift = [path, saved] { fs::permissions(path, saved); };
}

// Writes a key every frame, and "Movement" only when it is missing, as the player manager does.
class SettingsWriter : public Component {
  FERNWAY_COMPONENT(SettingsWriter)

 public:
  int frames = 0;
  void onFrame() override {
    Preferences& p = engine().system<Preferences>();
    if (!p.hasKey("Movement")) p.setString("Movement", "Right");
    p.setInt("frames", ++frames);
  }
};

enum class When { AtStart, MidRun };

struct StoreFaultCase {
  std::string name;
  When when;
  std::function<void(Fault&, const fs::path& dir, const fs::path& file)> make;
  std::string says;  // in the one error the run logs; empty: it says nothing
  bool readsValues;  // the stored values are used while the fault lasts
  bool setsAside;    // the file is moved aside as damaged, and kept as it was
};

class StoreFaultTest : public EngineFixture, public ::testing::WithParamInterface<StoreFaultCase> {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("fernway-store-faults-" + std::to_string(getpid()) + "-" + caseName(GetParam().name));
  fs::path file = dir / "preferences.db";

  StoreFaultTest() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    Log quiet;
    auto store = openSqliteStore(file, quiet);
    Preferences before(std::move(store.value()));
    before.setString("Movement", "Left");
    before.setFloat("music-volume", 0.25f);
    before.setInt("difficulty", 2);
    EXPECT_TRUE(before.commit());
  }
  ~StoreFaultTest() override { fs::remove_all(dir); }

  static void expectStoredBefore(const Preferences& p) {
    EXPECT_EQ(p.getString("Movement"), "Left");
    EXPECT_EQ(p.getFloat("music-volume"), 0.25f);
    EXPECT_EQ(p.getInt("difficulty"), 2);
  }
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("preferences.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
        out.push_back(e.path());
      }
    }
    return out;
  }
};

TEST_P(StoreFaultTest, TheRunSaysSoOnceGoesOnAndLosesNothingStored) {
  const StoreFaultCase& c = GetParam();
  std::optional<ExpectLog> says;
  if (!c.says.empty()) says.emplace(engine.log(), LogLevel::Error, c.says);
  Fault fault;
  if (c.when == When::AtStart) c.make(fault, dir, file);
  if (!fault.skip.empty()) GTEST_SKIP() << fault.skip;
  const std::string contentAtStart = c.setsAside ? readBytes(file) : std::string();

  Preferences& p = engine.install<Preferences>();
  auto store = openSqliteStore(file, engine.log(), std::chrono::milliseconds(0));
  ASSERT_TRUE(store) << store.error();
  p.useStore(std::move(store.value()), &engine.log());
  if (c.readsValues) expectStoredBefore(p);
  scene().createObject("Writer").addComponent<SettingsWriter>();
  runFrames(3);
  if (c.when == When::MidRun) {
    c.make(fault, dir, file);
    if (!fault.skip.empty()) GTEST_SKIP() << fault.skip;
  }
  runFrames(5);
  // The run went on through the fault: every frame ran its writer.
  EXPECT_EQ(p.getInt("frames"), 8);
  if (c.says.empty() || c.setsAside) {
    EXPECT_FALSE(p.problem());
  } else {
    ASSERT_TRUE(p.problem());
    EXPECT_THAT(std::string(describe(p.problem()->fault)), ::testing::HasSubstr(c.says));
    EXPECT_GT(p.pendingChanges(), 0u) << "nothing can have been saved";
    if (c.readsValues) expectStoredBefore(p);
  }
  EXPECT_EQ(p.problemsReported(), c.says.empty() || c.setsAside ? 0 : 1) << "said once";
  if (says) {
    EXPECT_EQ(says->matched(), 1u) << "said once";
  }

  // Once the fault is gone, what the run wrote is saved at a later frame's end.
  fault.end();
  if (c.name == "DirectoryInItsPlace") {
    EXPECT_TRUE(fs::is_directory(file / "kept")) << "the folder is left as it was";
    fs::remove_all(file);
  }
  runFrames(2);
  EXPECT_FALSE(p.problem());
  EXPECT_EQ(p.pendingChanges(), 0u);
  p.useStore(nullptr);  // closes the store

  Log quiet;
  auto reopened = openSqliteStore(file, quiet);
  ASSERT_TRUE(reopened);
  const Preferences after(std::move(reopened.value()));
  EXPECT_EQ(after.getInt("frames"), 10);
  if (c.setsAside) {
    // The damaged file is kept byte for byte, and its stored values with it.
    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(aside[0]), contentAtStart);
  } else if (c.name == "ZeroBytes" || c.name == "DirectoryInItsPlace") {
    EXPECT_EQ(after.getString("Movement"), "Right");
  } else {
    expectStoredBefore(after);
    EXPECT_TRUE(asideFiles().empty()) << "a healthy store is never moved";
  }
}

// A page of the store's table overwritten with noise.
void spoilPage(const fs::path& file) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(4096 + 8);
  const std::string noise(1024, '\xa5');
  f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultTest,
                         ::testing::Values(
                             StoreFaultCase{"DiskFullAtStart", When::AtStart,
                                            [](Fault& f, const fs::path&, const fs::path& file) {
                                              limitFileSize(f, static_cast<rlim_t>(fs::file_size(file)));
                                            },
                                            "the disk is full", true, false},
                             StoreFaultCase{"DiskFullMidRun", When::MidRun,
                                            [](Fault& f, const fs::path&, const fs::path& file) {
                                              fs::path wal = file;
                                              wal += "-wal";
                                              limitFileSize(f, static_cast<rlim_t>(
                                                                   std::max(fs::file_size(file), fs::file_size(wal))));
                                            },
                                            "the disk is full", true, false},
                             StoreFaultCase{"LockHeld", When::AtStart,
                                            [](Fault& f, const fs::path&, const fs::path& file) {
                                              holdLock(f, file, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;");
                                            },
                                            "another program is using the settings file", true, false},
                             StoreFaultCase{"WriterMidRun", When::MidRun,
                                            [](Fault& f, const fs::path&, const fs::path& file) {
                                              holdLock(
                                                  f, file,
                                                  "BEGIN IMMEDIATE; INSERT INTO preferences VALUES ('other', 0, 1);");
                                            },
                                            "another program is using the settings file", true, false},
                             StoreFaultCase{
                                 "ReadOnlyFolder", When::AtStart,
                                 [](Fault& f, const fs::path& dir, const fs::path&) { makeReadOnly(f, dir); },
                                 "the settings folder is read-only", true, false},
                             StoreFaultCase{
                                 "ReadOnlyFile", When::AtStart,
                                 [](Fault& f, const fs::path&, const fs::path& file) { makeReadOnly(f, file); },
                                 "the settings file is read-only", true, false},
                             StoreFaultCase{"NotADatabase", When::AtStart,
                                            [](Fault&, const fs::path&, const fs::path& file) {
                                              std::ofstream(file, std::ios::binary | std::ios::trunc)
                                                  << "these are not settings\n";
                                            },
                                            "is damaged", false, true},
                             StoreFaultCase{"Malformed", When::AtStart,
                                            [](Fault&, const fs::path&, const fs::path& file) { spoilPage(file); },
                                            "is damaged", false, true},
                             StoreFaultCase{"ZeroBytes", When::AtStart,
                                            [](Fault&, const fs::path&, const fs::path& file) {
                                              fs::remove(file);
                                              std::ofstream(file, std::ios::binary);
                                            },
                                            "", false, false},
                             StoreFaultCase{"DirectoryInItsPlace", When::AtStart,
                                            [](Fault&, const fs::path&, const fs::path& file) {
                                              fs::remove(file);
                                              fs::create_directories(file / "kept");
                                            },
                                            "a folder stands where the settings file should be", false, false}),
                         byName);

}  // namespace
}  // namespace fernway::testing
