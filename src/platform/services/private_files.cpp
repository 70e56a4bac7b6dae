/*
 * Creates folders and files with owner-only modes, given in the creating call so access is never
 * wider, then set again because the umask can clear bits.
 */
#include "platform/services/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace fernway {

namespace fs = std::filesystem;

Result<void> makePrivateFolders(const fs::path& dir) {
  std::vector<fs::path> missing;
  std::error_code ec;
  // Gathers the missing folders deepest first, hence the reverse loop below: with only /a present,
  // /a/b/c yields /a/b/c then /a/b, and /a/b is made first.
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      return Failure{fmt::format("cannot make the folder '{}': {}", it->string(), std::strerror(errno))};
    }
    // The umask may have taken bits off; a stricter one would leave the folder unusable.
    ::chmod(it->c_str(), 0700);
  }
  // Catches a plain file at `dir`, which exists and so was not listed as missing.
  if (!fs::is_directory(dir, ec)) return Failure{fmt::format("'{}' is not a folder", dir.string())};
  return {};
}

Result<int> openPrivateForAppend(const fs::path& file) {
  // Tried without O_CREAT first, so a file already there keeps its mode.
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno != ENOENT) return Failure{fmt::format("cannot open '{}': {}", file.string(), std::strerror(errno))};
  fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Failure{fmt::format("cannot create '{}': {}", file.string(), std::strerror(errno))};
  ::fchmod(fd, 0600);
  return fd;
}

void createPrivateFile(const fs::path& file) {
  // O_EXCL fails on an existing file, so the fchmod reaches only one made here.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;  // there already, or cannot be made: opening the store says which
  ::fchmod(fd, 0600);
  ::close(fd);
}

}  // namespace fernway
