#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths of the program are UTF-8 text; the file system gets them in its own form.

#ifdef _WIN32
inline constexpr char kNativeSeparator = '\\';
#else
inline constexpr char kNativeSeparator = '/';
#endif

// File names stay UTF-8 on disk, so a name GBK cannot hold still makes a file. On Windows the
// path holds UTF-16, so a Chinese name works whatever the system's code page is.
std::filesystem::path pathFromUtf8(std::string_view utf8);
// The file at a UTF-8 path, its folder made where it is not there yet; a folder that cannot be
// made is left to the write that follows to report.
std::filesystem::path fileWithItsFolder(std::string_view utf8);

// Whether two names of files in one folder name the same file: byte for byte on Linux, without
// regard to the letter case of ASCII letters on Windows.
bool sameFileName(std::string_view a, std::string_view b);

// The path as UTF-8 text, the form the rest of the program keeps names in.
std::string utf8FromPath(const std::filesystem::path& path);
