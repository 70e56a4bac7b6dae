/*
 * Runs the file helpers on real files in a temporary folder: one test takes readRegularFile
 * through regular files, a folder, a FIFO and a device, the other takes checkInsideFolder through
 * paths with and without symbolic links. Each test walks a table of cases and compares the error
 * text, where an empty text stands for success. The fixture makes the folder before a test and
 * removes it afterwards, so the tests can reuse the same names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/files.hpp"

namespace fernway {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  // The process id keeps two test processes that run at once out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("fernway_files_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir / "content" / "scenes"); }
  void TearDown() override { fs::remove_all(dir); }
  // The stream is a temporary, so the file is flushed and closed before the path is returned. Its
  // parent folder must already exist.
  std::string write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
};

TEST_F(FilesTest, OnlyARegularFileWithinTheLimitIsRead) {
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* error;  // empty: read
  };
  const Case cases[] = {
      {write(dir / "small.yaml", "steps: []\n"), ""},
      {write(dir / "empty.yaml", ""), ""},
      {write(dir / "large.yaml", std::string(101, 'x')), "the file is larger than 100 bytes"},
      {(dir / "missing.yaml").string(), "the file cannot be opened"},
      {dir.string(), "the file is not a regular file (a folder)"},
      {fifo, "the file is not a regular file (a FIFO)"},  // opening it must not wait for a writer
      {"/dev/zero", "the file is not a regular file (a device)"},
  };
  for (const Case& c : cases) {
    // The large file holds 101 bytes, one more than the limit of 100 passed here.
    const auto read = readRegularFile(c.path, 100);
    EXPECT_EQ(read.error(), c.error) << c.path;
  }
  EXPECT_EQ(readRegularFile((dir / "small.yaml").string(), 100).value(), "steps: []\n");
}

TEST_F(FilesTest, SymbolicLinksMayNotLeadOutOfTheFolder) {
  const fs::path content = dir / "content";
  write(dir / "secret", "root:x\n");
  write(content / "scenes" / "menu.yaml", "objects: []\n");
  fs::create_symlink(dir / "secret", content / "scenes" / "outside.yaml");
  fs::create_symlink(content / "scenes" / "menu.yaml", content / "scenes" / "inside.yaml");
  // A relative target is resolved from the folder of the link, so this one means scenes/menu.yaml.
  fs::create_symlink("menu.yaml", content / "scenes" / "relative.yaml");
  fs::create_symlink(dir, content / "elsewhere");
  fs::create_symlink(content, dir / "content-link");
  struct Case {
    fs::path folder;
    std::string file;
    bool inside;
  };
  const Case cases[] = {
      {content, "scenes/menu.yaml", true},
      {content, "scenes/inside.yaml", true},
      {content, "scenes/relative.yaml", true},
      {content, "scenes/not-there.yaml", true},  // opening it says it is missing
      {dir / "content-link", "scenes/menu.yaml", true},
      {content, "scenes/outside.yaml", false},
      {content, "elsewhere/secret", false},
  };
  for (const Case& c : cases) {
    // The folder is passed just as the case gives it. For content-link both arguments run through
    // the link, so the check has to see that they end in the same real folder.
    const auto checked = checkInsideFolder(c.folder.string(), (c.folder / c.file).string(), c.file);
    const std::string refusal = c.inside ? "" : "'" + c.file + "' links to a file outside the content folder";
    EXPECT_EQ(checked.error(), refusal) << c.file;
  }
}

}  // namespace
}  // namespace fernway
