#pragma once

#include <system_error>

#include "platform/Result.h"

// The system's error of a failed result, or none for a good one, so that a failed check shows the
// error that came instead.
inline std::error_code errorOf(const Result<void>& result) {
    return result ? std::error_code() : result.error().code;
}
