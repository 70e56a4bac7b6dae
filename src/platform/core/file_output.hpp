#pragma once
// Files a run is asked to leave behind (pictures, recordings) are whole or absent: no file
// claims to be complete when a write failed.

#include <filesystem>
#include <string_view>

#include "platform/core/result.hpp"

namespace fernway {

// Writes `bytes` to `path`: into a temporary file beside it, each write and the close
// checked, then renamed over `path`; on a failure the temporary file is removed and
// `path` is left as it was. A path that names a device or a pipe (/dev/stdout, /dev/full) is
// written in place, with the same checks. The failure says why ("No space left on device").
Result<void> writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace fernway
