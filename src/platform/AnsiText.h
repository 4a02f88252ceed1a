#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text files of the program are GBK (code page 936) with CR LF line ends; text in memory is UTF-8.

std::string encodeAnsi(std::string_view utf8);
std::string decodeAnsi(std::string_view ansi);

std::vector<std::string> splitLines(std::string_view text);

// File names stay UTF-8 on disk, so a name GBK cannot hold still makes a file.
std::filesystem::path pathFromUtf8(std::string_view utf8);

std::optional<std::string> readAnsiFile(const std::filesystem::path& path);
bool writeAnsiFile(const std::filesystem::path& path, std::string_view utf8);
bool replaceAnsiFileAtomically(const std::filesystem::path& path, std::string_view utf8);

// Replaces the file's whole content with bytes so that a crash leaves either the old or the new
// content, never a mix.
bool replaceFileBytes(const std::filesystem::path& path, std::string_view bytes);
