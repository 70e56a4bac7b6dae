/*
 * Checks that writing a whole file either succeeds or leaves the old content alone, and that links
 * and devices keep their kind. Failures are provoked with a file size limit and a device that is
 * always full, and each test works in its own temporary directory.
 */
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gmock/gmock.h>

#include "platform/core/file_output.hpp"

namespace fernway::testing {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("fernway-whole-file-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  WholeFileTest() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~WholeFileTest() override { fs::remove_all(dir); }
  // A file that can't be opened reads as an empty string.
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(WholeFileTest, AFailedWriteLeavesTheOldFileAsItWasAndNothingBeside) {
  const fs::path file = dir / "walk.yaml";
  ASSERT_TRUE(writeWholeFile(file, "steps: []\n"));
  // By default this signal ends the process when a file would pass the size limit. Ignored, it
  // lets the write fail with an error instead.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  // The old text is 10 bytes and fits; the 4096 new ones don't. Only the soft limit is lowered, so
  // it can be raised again.
  limited.rlim_cur = 16;  // this process's files may not grow past it, as on a full disk
  setrlimit(RLIMIT_FSIZE, &limited);
  const auto written = writeWholeFile(file, std::string(4096, 'x'));
  // Restored before the assertions, since a failed ASSERT leaves the test at once.
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "File too large");
  EXPECT_EQ(read(file), "steps: []\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file is left";
}

TEST_F(WholeFileTest, ALinkIsWrittenThroughAndADeviceInPlace) {
  const fs::path target = dir / "target.png", link = dir / "link.png";
  // The target doesn't exist yet, so writing through the link has to create it.
  fs::create_symlink(target, link);
  ASSERT_TRUE(writeWholeFile(link, "picture"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(target), "picture");
  EXPECT_TRUE(writeWholeFile("/dev/null", "nothing"));
  const auto full = writeWholeFile("/dev/full", "too much");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "No space left on device");
  EXPECT_TRUE(fs::is_character_file("/dev/full")) << "a device is never replaced";
}

}  // namespace
}  // namespace fernway::testing
