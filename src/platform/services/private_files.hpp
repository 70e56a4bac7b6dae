#pragma once
// The user's own files (preferences, usage events) are readable by the user only: folders are
// made 0700 and files 0600, whatever the umask.

#include <filesystem>

#include "platform/core/result.hpp"

namespace fernway {

// Makes `dir` and every missing folder above it, each new one 0700; folders already there are
// left as they are.
Result<void> makePrivateFolders(const std::filesystem::path& dir);

// Opens `file` for appending, creating it 0600 when missing; the descriptor, or why not.
Result<int> openPrivateForAppend(const std::filesystem::path& file);

// Creates `file` empty and 0600 when it does not exist; an existing file is left alone.
void createPrivateFile(const std::filesystem::path& file);

}  // namespace fernway
