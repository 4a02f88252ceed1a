#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What became of each group of a batch extraction. It keeps nothing of the members themselves:
// their data stays in the group's own files.
struct BatchGroupResult {
    enum class Outcome { Complete, Incomplete, Failed };

    std::string name;
    std::string number;
    std::optional<int> membersShown;
    int membersRead = 0;
    Outcome outcome = Outcome::Failed;
    // Why the group failed, or what else the user should know (a file that was not written).
    std::string reason;
};

// "完成", "不完整" or "失败", with the reason after a full-width colon where there is one.
std::string outcomeText(const BatchGroupResult& result);

// The headings of the summary's columns, in the window and in the workbook.
std::vector<std::string> batchSummaryHeadings();

// "批量提取汇总 YYYY-MM-DD HHMM.xlsx" for the local time `when`.
std::string batchSummaryFileName(const std::tm& when);

// Writes the summary as a workbook: the headings bold in a frozen first row, one row per group,
// the counts as numbers. Returns why it could not be written, or nothing when it was.
std::string writeBatchSummary(const std::filesystem::path& path,
                              const std::vector<BatchGroupResult>& results);
