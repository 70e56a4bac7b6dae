#pragma once
// Files named by outside input (a scene list, a script, a font): read only what is a regular
// file, since a FIFO blocks at open and a device never ends; and keep a content folder's files
// inside it, whatever symbolic links they pass through.

#include <cstddef>
#include <string>

#include "platform/core/result.hpp"

namespace fernway {

// The whole file, if it is a regular file (after following links) of at most `maxBytes` bytes.
// The failure says why: "the file cannot be opened", "the file is not a regular file (a FIFO)",
// "the file is larger than N bytes".
Result<std::string> readRegularFile(const std::string& path, std::size_t maxBytes);

// Fails, naming the file as `shown`, when `path` (after every symbolic link on the way is
// followed) leads outside `folder`. A path that does not exist is not refused here: opening it
// says so.
Result<void> checkInsideFolder(const std::string& folder, const std::string& path, const std::string& shown);

}  // namespace fernway
