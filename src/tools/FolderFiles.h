#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the file tools need of the file system. Paths and names are UTF-8.

// True when the name's last four characters, in any letter case, are ".txt".
bool hasTxtExtension(std::string_view name);

// Names of the ordinary files of `folder` (no folders, no hidden dot-files), sorted by name so
// that a merge keeps the same order on every file system. Empty when the folder cannot be read.
std::vector<std::string> listOrdinaryFiles(const std::string& folder);

// The names of listOrdinaryFiles that end in ".txt" in any letter case.
std::vector<std::string> listTextFiles(const std::string& folder);

// The whole file as bytes; nothing when it cannot be opened or read.
std::optional<std::string> readFileBytes(const std::string& path);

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
