#pragma once

#include <filesystem>
#include <string_view>

#include "platform/Result.h"

// Creates a new, empty file in `folder` whose name starts with `prefix`, and closes it; its path,
// or the system's error. The creation is exclusive: a name that anything already holds there
// (another process's file, one a crash left behind, one planted in a shared temporary folder) is
// never opened, so no one else's file is written or read back. On Linux only the owner may read
// or write the file; on Windows it takes the folder's access rules, which for the user's own
// temporary folder admit that user alone.
Result<std::filesystem::path> createPrivateFile(const std::filesystem::path& folder,
                                                std::string_view prefix);
