#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "history/MemberReport.h"
#include "platform/Result.h"

// What the batch keeps for its next start: the groups ticked last, whether and how often the
// batch comes round again, and the pause between two groups. The command line's batch reads
// the same. Kept in "批量提取设置.txt" in the application folder as plain "name=value" lines.
struct BatchSettings {
    static constexpr const char* kFileName = "批量提取设置.txt";
    static constexpr int kDefaultPauseSeconds = 5;
    static constexpr int kShortestPauseSeconds = 2;
    static constexpr int kLongestPauseSeconds = 600;

    std::vector<std::string> groups;  // the ticked groups' numbers, in the chooser's order
    int repeatHours = 0;              // 0: no schedule; else 1 to 168
    int pauseSeconds = kDefaultPauseSeconds;
    // The member report written after the scheduled rounds: "report=week|days|off", "reportDays=N".
    ReportSchedule report;
    bool operator==(const BatchSettings&) const = default;
};

// The settings in the file's text; what the text lacks, or holds out of range, keeps its default
// or is brought within range, and numbers that are no group number are left out.
BatchSettings parseBatchSettings(const std::string& text);
std::string formatBatchSettings(const BatchSettings& settings);

// The settings of the application folder; the defaults where there is no file.
BatchSettings loadBatchSettings(const std::string& appFolder);
Result<void> saveBatchSettings(const std::string& appFolder, const BatchSettings& settings);
