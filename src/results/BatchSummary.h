#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "members/GroupRoles.h"
#include "members/MemberSnapshot.h"
#include "platform/Result.h"

// What became of each group of a batch extraction. Of the members it keeps only what the
// summary's "共同成员" sheet needs; the rest stays in the group's own files.
struct BatchGroupResult {
    // Refused: the member service would not give the members to this account. NotRun: the batch
    // stopped before it came to the group.
    enum class Outcome { Complete, Incomplete, Failed, Refused, NotRun };

    std::string name;
    std::string number;
    // The account's role in the group, where the service's group list or the chooser said it.
    std::optional<GroupRole> role;
    std::optional<int> membersShown;
    int membersRead = 0;
    Outcome outcome = Outcome::Failed;
    // Why the group failed, or what else the user should know (a file that was not written).
    std::string reason;
    // The members read, as memberSnapshot() gives them; empty when none were.
    MemberSnapshot members;
};

// A member found in two or more groups of a batch.
struct CommonMember {
    std::string number;
    std::string nick;  // as the first group that holds the member shows it
    // "name(number)" of each group, in the batch's order, followed by the member's role there
    // in full-width parentheses ("（管理员）") where the group's run knew it.
    std::vector<std::string> groups;
    bool operator==(const CommonMember&) const = default;
};

// Every member found in two or more of the groups, those in the most groups first, then by
// number.
std::vector<CommonMember> commonMembers(const std::vector<BatchGroupResult>& results);

// The columns of the "共同成员" sheet.
std::vector<std::string> commonMemberHeadings();

// "完成", "不完整", "失败" or "无权限", with the reason after a full-width colon where there is
// one; "未提取", with the reason in full-width parentheses.
std::string outcomeText(const BatchGroupResult& result);

// The headings of the summary's columns, in the window and in the workbook.
std::vector<std::string> batchSummaryHeadings();

// "批量提取汇总 YYYY-MM-DD HHMM.xlsx" for the local time `when`.
std::string batchSummaryFileName(const std::tm& when);

// Writes the summary as a workbook: the headings bold in a frozen first row, one row per group,
// the counts as numbers; then the sheet "共同成员" of commonMembers(), with a filter. A failure
// carries why it could not be written, in Chinese, as its reason.
Result<void> writeBatchSummary(const std::filesystem::path& path,
                               const std::vector<BatchGroupResult>& results);
