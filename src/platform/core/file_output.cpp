/*
 * Writes a block of bytes to a path so that a regular file keeps its old content until the new
 * content is complete. writeWholeFile first follows symbolic links to the final path, then writes
 * a device or pipe in place, and anything else through a temporary file that is renamed over the
 * target. Both ways share writeAll and turn the first error number into the failure's text.
 */
#include "platform/core/file_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fmt/format.h>

namespace fernway {

namespace {

// Writes all of `bytes` to `fd`; the error number of the first failure, or 0.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A return of zero sets no errno and would keep this loop spinning, so it is reported as an
    // I/O error.
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

Result<void> writeWholeFile(const std::filesystem::path& asked, std::string_view bytes) {
  // A symbolic link is written through, as opening it would: the link stays, its target changes.
  std::error_code ec;
  std::filesystem::path path = asked;
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, ec); ++hops) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    // A relative link counts from the folder that holds it: /a/link to b/c becomes /a/b/c.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  struct stat st {};
  // A path that does not exist yet fails stat and takes the temporary-file way. So does a folder,
  // which the rename then refuses.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Failure{std::strerror(errno)};
    int error = writeAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return Failure{std::strerror(error)};
    return {};
  }
  std::filesystem::path temporary = path;
  // Staying in the target's folder keeps the rename within one file system; the process id keeps
  // two processes apart, as in out.png.part-41.
  temporary += fmt::format(".part-{}", ::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Failure{std::strerror(errno)};
  int error = writeAll(fd, bytes);
  // close can report a delayed write error, so it counts too, but an earlier error is kept as the
  // cause.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return Failure{std::strerror(error)};
  }
  return {};
}

}  // namespace fernway
