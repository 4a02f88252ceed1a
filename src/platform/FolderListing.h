#pragma once

#include <string>
#include <string_view>
#include <vector>

// Listing a folder the way the result store is walked. Paths and names are UTF-8.

// True when the name's last four characters, in any letter case, are ".txt".
bool hasTxtExtension(std::string_view name);

// Names of the ordinary files of `folder` (no folders, no hidden dot-files), sorted by name so
// that every walk goes the same way on every file system. Empty when the folder cannot be read.
std::vector<std::string> listOrdinaryFiles(const std::string& folder);

// The names of listOrdinaryFiles that end in ".txt" in any letter case.
std::vector<std::string> listTextFiles(const std::string& folder);
