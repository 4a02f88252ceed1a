#pragma once

#include <string>
#include <system_error>

#include "platform/Result.h"

// The system's error of a failed result, or none for a good one, so that a failed check shows the
// error that came instead.
inline std::error_code errorOf(const Result<void>& result) {
    return result ? std::error_code() : result.error().code;
}

// The reason a failed result gives, or its system error's message where it has no reason; nothing
// for a good one. A check of a reason in the user's words so also fails where only a code came.
inline std::string textOf(const Result<void>& result) {
    if (result) {
        return {};
    }
    const Error& error = result.error();
    return error.reason.empty() ? error.code.message() : error.reason;
}
