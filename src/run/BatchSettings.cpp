#include "run/BatchSettings.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "page/PageText.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "results/ResultStore.h"
#include "run/BatchSchedule.h"

namespace {

bool readWhole(std::string_view text, int& value) {
    int read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    value = read;
    return true;
}

}  // namespace

BatchSettings parseBatchSettings(const std::string& text) {
    BatchSettings settings;
    for (const std::string& line : splitLines(text)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string_view name = std::string_view(line).substr(0, equals);
        const std::string_view value = std::string_view(line).substr(equals + 1);
        int number = 0;
        if (name == "groups") {
            settings.groups =
                value.empty() ? std::vector<std::string>{} : readGroupNumberList(value).numbers;
        } else if (name == "repeatHours" && readWhole(value, number)) {
            settings.repeatHours = number <= 0 ? 0
                                               : std::clamp(number, BatchSchedule::kFewestHours,
                                                            BatchSchedule::kMostHours);
        } else if (name == "report") {
            settings.report.every = value == "week"   ? ReportSchedule::Every::Week
                                    : value == "days" ? ReportSchedule::Every::Days
                                                      : ReportSchedule::Every::Never;
        } else if (name == "reportDays" && readWhole(value, number)) {
            settings.report.days = std::clamp(number, 1, 90);
        } else if (name == "pauseSeconds" && readWhole(value, number)) {
            settings.pauseSeconds = std::clamp(number, BatchSettings::kShortestPauseSeconds,
                                               BatchSettings::kLongestPauseSeconds);
        }
    }
    return settings;
}

std::string formatBatchSettings(const BatchSettings& settings) {
    std::string groups;
    for (const std::string& number : settings.groups) {
        groups += (groups.empty() ? "" : ",") + number;
    }
    std::string text = "groups=" + groups +
                       "\r\nrepeatHours=" + std::to_string(settings.repeatHours) +
                       "\r\npauseSeconds=" + std::to_string(settings.pauseSeconds) + "\r\n";
    // Without a report the file stays as older programs wrote it.
    if (settings.report != ReportSchedule{}) {
        text += std::string("report=") +
                (settings.report.every == ReportSchedule::Every::Week   ? "week"
                 : settings.report.every == ReportSchedule::Every::Days ? "days"
                                                                        : "off") +
                "\r\nreportDays=" + std::to_string(settings.report.days) + "\r\n";
    }
    return text;
}

BatchSettings loadBatchSettings(const std::string& appFolder) {
    const auto text = readAnsiFile(pathFromUtf8(joinUnder(appFolder, BatchSettings::kFileName)));
    return text ? parseBatchSettings(*text) : BatchSettings{};
}

Result<void> saveBatchSettings(const std::string& appFolder, const BatchSettings& settings) {
    return replaceAnsiFile(pathFromUtf8(joinUnder(appFolder, BatchSettings::kFileName)),
                           formatBatchSettings(settings));
}
