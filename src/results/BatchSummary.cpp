#include "results/BatchSummary.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/CalendarText.h"
#include "results/DetailsWorkbook.h"

namespace {

// A cell as written, never taken for a date.
DetailCell textCell(std::string text) {
    return DetailCell{std::move(text), std::nullopt};
}

MemberDetails commonMembersTable(const std::vector<BatchGroupResult>& results) {
    MemberDetails table;
    table.headings = commonMemberHeadings();
    for (const CommonMember& member : commonMembers(results)) {
        std::string groups;
        for (const std::string& group : member.groups) {
            groups += (groups.empty() ? "" : "、") + group;
        }
        table.members.push_back({textCell(member.number), textCell(member.nick),
                                 textCell(std::to_string(member.groups.size())),
                                 textCell(std::move(groups))});
    }
    return table;
}

MemberDetails summaryTable(const std::vector<BatchGroupResult>& results) {
    MemberDetails table;
    table.headings = batchSummaryHeadings();
    for (const BatchGroupResult& group : results) {
        table.members.push_back(
            {textCell(group.name), textCell(group.number),
             textCell(group.role ? std::string(roleText(*group.role)) : std::string()),
             textCell(group.membersShown ? std::to_string(*group.membersShown) : std::string()),
             textCell(std::to_string(group.membersRead)), textCell(outcomeText(group))});
    }
    return table;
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
            members[found->second].groups.push_back(
                member.role.empty() ? groupName : groupName + "（" + member.role + "）");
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
            return result.reason.empty() ? "未提取" : "未提取（" + result.reason + "）";
    }
    if (!result.reason.empty()) {
        text += "：" + result.reason;
    }
    return text;
}

std::vector<std::string> batchSummaryHeadings() {
    return {"群名称", "群号码", "身份", "页面显示人数", "读到人数", "结果"};
}

std::string batchSummaryFileName(const std::tm& when) {
    return "批量提取汇总 " + calendarText(when, "%Y-%m-%d %H%M") + ".xlsx";
}

Result<void> writeBatchSummary(const std::filesystem::path& path,
                               const std::vector<BatchGroupResult>& results) {
    return writeWorkbookFile(path, [&results](lxw_workbook* workbook) {
        // The counts as numbers; a group number stays text, as in the details workbook.
        const int error = fillTableSheet(workbook, "批量提取汇总", summaryTable(results), {3, 4});
        return error != 0 ? error
                          : fillTableSheet(workbook, "共同成员", commonMembersTable(results), {2});
    });
}
