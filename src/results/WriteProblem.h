#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Result.h"

// Why a file in `folder` could not be written, in Chinese, from the error the system reported.
std::string writeProblemText(const std::error_code& error, const std::filesystem::path& folder);
// The same for a failed Result: its reason where it has one, else its system error's text.
std::string writeProblemText(const Error& error, const std::filesystem::path& folder);
// What the user reads of a write: the same as above for one that failed, nothing for one that
// succeeded.
std::string writeProblemText(const Result<void>& written, const std::filesystem::path& folder);
