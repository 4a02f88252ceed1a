#include "extract/BatchSummary.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "extract/DetailsWorkbook.h"

namespace {

// A sheet of the summary with its headings bold in its first row, a format that keeps a cell as
// text, and the first error of the workbook library among its writes.
struct SummarySheet {
    lxw_worksheet* sheet = nullptr;
    lxw_format* text = nullptr;
    lxw_error error = LXW_NO_ERROR;

    void note(lxw_error result) {
        if (error == LXW_NO_ERROR) {
            error = result;
        }
    }
};

std::optional<SummarySheet> summarySheet(lxw_workbook* workbook, const char* name,
                                         const std::vector<std::string>& headings) {
    SummarySheet summary;
    summary.sheet = workbook_add_worksheet(workbook, name);
    if (!summary.sheet) {
        return std::nullopt;
    }
    lxw_format* heading = workbook_add_format(workbook);
    format_set_bold(heading);
    summary.text = workbook_add_format(workbook);
    format_set_num_format(summary.text, "@");
    for (std::size_t c = 0; c < headings.size(); ++c) {
        summary.note(worksheet_write_string(summary.sheet, 0, static_cast<lxw_col_t>(c),
                                            headings[c].c_str(), heading));
    }
    return summary;
}

lxw_error fillCommonMembers(lxw_workbook* workbook, const std::vector<BatchGroupResult>& results) {
    auto summary = summarySheet(workbook, "共同成员", commonMemberHeadings());
    if (!summary) {
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    }
    lxw_worksheet* const sheet = summary->sheet;
    lxw_format* const text = summary->text;
    const auto note = [&summary](lxw_error result) { summary->note(result); };
    const std::vector<CommonMember> common = commonMembers(results);
    for (std::size_t r = 0; r < common.size(); ++r) {
        const CommonMember& member = common[r];
        const auto row = static_cast<lxw_row_t>(r + 1);
        std::string groups;
        for (const std::string& group : member.groups) {
            groups += (groups.empty() ? "" : "、") + group;
        }
        note(worksheet_write_string(sheet, row, 0, member.number.c_str(), text));
        note(worksheet_write_string(sheet, row, 1, member.nick.c_str(), text));
        note(worksheet_write_number(sheet, row, 2, static_cast<double>(member.groups.size()),
                                    nullptr));
        note(worksheet_write_string(sheet, row, 3, groups.c_str(), text));
    }
    worksheet_freeze_panes(sheet, 1, 0);
    note(worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(common.size()), 3));
    const double widths[] = {14, 24, 8, 80};
    for (lxw_col_t c = 0; c < 4; ++c) {
        note(worksheet_set_column(sheet, c, c, widths[c], nullptr));
    }
    return summary->error;
}

}  // namespace

std::vector<CommonMember> commonMembers(const std::vector<BatchGroupResult>& results) {
    std::vector<CommonMember> members;
    std::unordered_map<std::string, std::size_t> at;
    for (const BatchGroupResult& group : results) {
        const std::string groupName = group.name + "(" + group.number + ")";
        // A number the page showed twice in one group counts once for it.
        std::unordered_set<std::string> seen;
        for (const SnapshotMember& member : group.members) {
            if (member.number.empty() || !seen.insert(member.number).second) {
                continue;
            }
            const auto [found, added] = at.emplace(member.number, members.size());
            if (added) {
                members.push_back({member.number, member.nick, {}});
            }
            members[found->second].groups.push_back(groupName);
        }
    }
    std::erase_if(members, [](const CommonMember& member) { return member.groups.size() < 2; });
    // Member numbers are digits: the shorter is the smaller.
    std::stable_sort(members.begin(), members.end(),
                     [](const CommonMember& a, const CommonMember& b) {
                         if (a.groups.size() != b.groups.size()) {
                             return a.groups.size() > b.groups.size();
                         }
                         if (a.number.size() != b.number.size()) {
                             return a.number.size() < b.number.size();
                         }
                         return a.number < b.number;
                     });
    return members;
}

std::vector<std::string> commonMemberHeadings() {
    return {"QQ号", "昵称", "群数", "所在群"};
}

std::string outcomeText(const BatchGroupResult& result) {
    std::string text;
    switch (result.outcome) {
        case BatchGroupResult::Outcome::Complete:
            text = "完成";
            break;
        case BatchGroupResult::Outcome::Incomplete:
            text = "不完整";
            break;
        case BatchGroupResult::Outcome::Failed:
            text = "失败";
            break;
        case BatchGroupResult::Outcome::Refused:
            text = "无权限";
            break;
        case BatchGroupResult::Outcome::NotRun:
            // Returns at once because its reason goes in parentheses, while the other outcomes
            // share the colon form below.
            return result.reason.empty() ? "未提取" : "未提取（" + result.reason + "）";
    }
    if (!result.reason.empty()) {
        text += "：" + result.reason;
    }
    return text;
}

std::vector<std::string> batchSummaryHeadings() {
    return {"群名称", "群号码", "页面显示人数", "读到人数", "结果"};
}

std::string batchSummaryFileName(const std::tm& when) {
    char stamp[32];
    // std::tm counts years from 1900 and months from 0, hence the additions. Hour and minute are
    // joined without a colon, which Windows does not allow in file names: 9:07 becomes 0907.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min);
    return std::string("批量提取汇总 ") + stamp + ".xlsx";
}

Result<void> writeBatchSummary(const std::filesystem::path& path,
                               const std::vector<BatchGroupResult>& results) {
    return writeWorkbookFile(path, [&results](lxw_workbook* workbook) -> int {
        auto summary = summarySheet(workbook, "批量提取汇总", batchSummaryHeadings());
        if (!summary) {
            return LXW_ERROR_MEMORY_MALLOC_FAILED;
        }
        lxw_worksheet* const sheet = summary->sheet;
        lxw_format* const text = summary->text;
        const auto note = [&summary](lxw_error result) { summary->note(result); };
        for (std::size_t r = 0; r < results.size(); ++r) {
            const BatchGroupResult& group = results[r];
            const auto row = static_cast<lxw_row_t>(r + 1);
            note(worksheet_write_string(sheet, row, 0, group.name.c_str(), text));
            // A group number is kept as text, as in the details workbook.
            note(worksheet_write_string(sheet, row, 1, group.number.c_str(), text));
            if (group.membersShown) {
                note(worksheet_write_number(sheet, row, 2, *group.membersShown, nullptr));
            }
            note(worksheet_write_number(sheet, row, 3, group.membersRead, nullptr));
            note(worksheet_write_string(sheet, row, 4, outcomeText(group).c_str(), nullptr));
        }
        worksheet_freeze_panes(sheet, 1, 0);
        const double widths[] = {30, 14, 14, 10, 40};
        for (lxw_col_t c = 0; c < 5; ++c) {
            note(worksheet_set_column(sheet, c, c, widths[c], nullptr));
        }
        summary->note(fillCommonMembers(workbook, results));
        return summary->error;
    });
}
