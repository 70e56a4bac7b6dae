/*
 * Reads files with a check on kind and size, and tests whether a path stays within a folder once
 * its links are resolved. The two functions share no state and neither calls the other, so a
 * caller that needs both guarantees has to call checkInsideFolder as well as readRegularFile.
 * Problems come back as a Failure with a readable reason.
 */
#include "platform/core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fmt/format.h>

namespace fernway {

namespace {

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a plain file";
}

// Closes the descriptor on every way out of readRegularFile, including the early failures after
// the open.
struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

}  // namespace

Result<std::string> readRegularFile(const std::string& path, std::size_t maxBytes) {
  // Non-blocking, so that opening a FIFO returns at once; fstat then tells what was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failure{"the file cannot be opened"};
  const FileCloser closer{fd};
  struct stat info {};
  // Asking the open descriptor, not the path, means the file examined is the very one read below,
  // even if the name is changed in between.
  if (::fstat(fd, &info) != 0) return Failure{"the file cannot be opened"};
  if (!S_ISREG(info.st_mode)) return Failure{fmt::format("the file is not a regular file ({})", kindOf(info.st_mode))};
  // Refuses an oversized file before any memory is reserved for it. A file of exactly maxBytes
  // passes.
  if (static_cast<std::size_t>(info.st_size) > maxBytes)
    return Failure{fmt::format("the file is larger than {} bytes", maxBytes)};
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal may interrupt a read before any data arrives; that is no failure, so the read is
    // repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{"the file cannot be read"};
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // A file that grows while it is read is held to the same limit.
    if (bytes.size() > maxBytes) return Failure{fmt::format("the file is larger than {} bytes", maxBytes)};
  }
  return bytes;
}

Result<void> checkInsideFolder(const std::string& folder, const std::string& path, const std::string& shown) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // weakly_canonical resolves the part of a path that exists and keeps the rest by name, so a
  // missing file gives no error here.
  const fs::path root = fs::weakly_canonical(folder, ec);
  if (ec) return Failure{fmt::format("'{}' cannot be resolved inside the content folder", shown)};
  const fs::path target = fs::weakly_canonical(path, ec);
  if (ec) return Failure{fmt::format("'{}' cannot be resolved inside the content folder", shown)};
  // Inside: the root's parts are a prefix of the target's.
  const auto ends = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  // Whole path parts are compared, not characters: for root /data/set, the target /data/set2/a
  // stops matching at "set" and is refused, though its text begins the same way.
  if (ends.first != root.end()) return Failure{fmt::format("'{}' links to a file outside the content folder", shown)};
  return {};
}

}  // namespace fernway
