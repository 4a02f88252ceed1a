#pragma once

#include <filesystem>
#include <string>
#include <system_error>

// Why a file in `folder` could not be written, in Chinese, from the error the system reported.
std::string writeProblemText(const std::error_code& error, const std::filesystem::path& folder);
