#pragma once

#include <functional>
#include <string>

#include "platform/Timer.h"

// `orvanta --report [--days N]`: the member report of the last days of every group's history,
// written to the details folder with no window and no login. It prints the report's summary and
// path, and gives an exit code.
struct ReportCommand {
    static constexpr int kWritten = 0;
    static constexpr int kCouldNotStart = 1;  // no history yet
    static constexpr int kNotWritten = 2;  // the store could not be read, or the workbook written

    static int run(const std::string& appFolder, int days, const Clock& clock,
                   const std::function<void(const std::string&)>& print);
};
