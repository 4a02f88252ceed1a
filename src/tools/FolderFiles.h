#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FolderListing.h"

// What the file tools need of the file system. Paths and names are UTF-8.

// Deletes the ordinary ".txt" files (any letter case) of `folder` itself, never of a folder below
// it; a file that cannot be deleted is left.
void removeTextFiles(const std::string& folder);

// The sum of the sizes of the files that exist.
std::size_t totalSize(const std::vector<std::string>& paths);

bool isFolder(const std::string& path);
bool isOrdinaryFile(const std::string& path);
// The folder that holds `path`, and the name of `path` in it.
std::string parentFolder(const std::string& path);
std::string nameOf(const std::string& path);
// True when the two paths name the same file, also through different spellings of one path.
bool sameFile(const std::string& a, const std::string& b);
// `name` with `insert` put before its extension: "a.txt", "(单行)" gives "a(单行).txt".
std::string nameWithSuffix(std::string_view name, std::string_view insert);
