#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

// Text files of the program are GBK (code page 936) with CR LF line ends; text in memory is UTF-8.

std::string encodeAnsi(std::string_view utf8);
std::string decodeAnsi(std::string_view ansi);

std::vector<std::string> splitLines(std::string_view text);

std::optional<std::string> readAnsiFile(const std::filesystem::path& path);
bool writeAnsiFile(const std::filesystem::path& path, std::string_view utf8);

// The GBK form of utf8 through replaceFile, with its result.
Result<void> replaceAnsiFile(const std::filesystem::path& path, std::string_view utf8);
