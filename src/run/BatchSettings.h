#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "history/MemberReport.h"
#include "history/QuietMembers.h"
#include "platform/Result.h"

// What the program keeps for its next start: the groups the batch ticked last, whether and how
// often the batch comes round again, the pause between two groups, and the quiet list's
// thresholds. The command line's batch reads the same. Kept in "批量提取设置.txt" in the
// application folder as plain "name=value" lines.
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
    // "quietSilentDays=N", "quietJoinedDays=N"; written only once they differ from the defaults.
    QuietSettings quiet;
    bool operator==(const BatchSettings&) const = default;
};

// The settings in the file's text; what the text lacks, or holds out of range, keeps its default
// or is brought within range, and numbers that are no group number are left out.
BatchSettings parseBatchSettings(const std::string& text);
std::string formatBatchSettings(const BatchSettings& settings);

// The settings of the application folder; the defaults where there is no file.
BatchSettings loadBatchSettings(const std::string& appFolder);
Result<void> saveBatchSettings(const std::string& appFolder, const BatchSettings& settings);

// The settings, read from the application folder once and saved whole at each change. A change
// that cannot be saved still holds for as long as the program runs.
class SettingsStore {
public:
    explicit SettingsStore(std::string appFolder);

    const BatchSettings& settings() const { return settings_; }
    Result<void> change(const std::function<void(BatchSettings&)>& edit);
    // The file, UTF-8, for the user's text when a change could not be saved.
    std::string path() const;

private:
    std::string appFolder_;
    BatchSettings settings_;
};
