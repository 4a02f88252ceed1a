#include "history/HistoryWorkbooks.h"
#include "history/HistorySheets.h"

#include <xlsxwriter.h>

#include "history/MembershipChanges.h"
#include "results/DetailsWorkbook.h"

namespace {

std::string countText(const RunFigures& run, int ChangeCounts::*count) {
    return run.changes ? std::to_string((*run.changes).*count) : std::string();
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : "、") + name;
    }
    return text;
}

void addRow(MemberDetails& table, const std::vector<std::string>& texts) {
    std::vector<DetailCell>& row = table.members.emplace_back();
    row.reserve(texts.size());
    for (const std::string& text : texts) {
        row.push_back(cellOf(text));
    }
}

}  // namespace

std::string groupHistoryFileName(std::string_view groupName, std::string_view groupNumber) {
    return "成员历史 " + groupFileLabel(groupName, groupNumber) + ".xlsx";
}

std::string groupChartFileName(std::string_view groupName, std::string_view groupNumber) {
    return "成员历史 " + groupFileLabel(groupName, groupNumber) + ".png";
}

std::string memberSearchFileName(std::string_view searched) {
    return "查找成员 " + fileNamePart(searched) + ".xlsx";
}

MemberDetails runsTable(const std::vector<RunChanges>& history) {
    MemberDetails table;
    table.headings = {"提取时间", "群名", "人数", "新加入", "退出", "改名"};
    for (const RunChanges& run : history) {
        const RunFigures& figures = run.figures;
        addRow(table,
               {figures.run.time, figures.run.groupName, std::to_string(figures.run.membersRead),
                countText(figures, &ChangeCounts::joined), countText(figures, &ChangeCounts::left),
                countText(figures, &ChangeCounts::renamed)});
    }
    return table;
}

MemberDetails groupChangesTable(const std::vector<RunChanges>& history) {
    MemberDetails table;
    table.headings = {"提取时间"};
    for (std::string& heading : changeHeadings()) {
        table.headings.push_back(std::move(heading));
    }
    for (const RunChanges& run : history) {
        for (const MemberChange& change : run.changes) {
            std::vector<std::string> texts = {run.figures.run.time};
            for (std::string& cell : changeCells(change)) {
                texts.push_back(std::move(cell));
            }
            addRow(table, texts);
        }
    }
    return table;
}

std::vector<std::string> stayHeadings() {
    return {"QQ号",     "群",       "群号",     "状态",         "首次见到",
            "最后见到", "入群时间", "发现退出", "用过的群名片", "用过的昵称"};
}

std::vector<std::string> stayCells(const MemberStay& stay) {
    return {stay.number,         stay.groupName,
            stay.groupNumber,    stay.leftBy ? "已退出" : "在群",
            stay.firstSeen.time, stay.lastSeen.time,
            stay.joined,         stay.leftBy ? stay.leftBy->time : std::string(),
            joined(stay.cards),  joined(stay.nicks)};
}

Result<void> writeGroupHistoryWorkbook(const std::filesystem::path& path,
                                       const std::vector<RunChanges>& history) {
    return writeWorkbookFile(path, [&history](lxw_workbook* workbook) {
        const int error =
            fillTableSheet(workbook, kRunsSheetName, runsTable(history), {2, 3, 4, 5});
        return error != 0 ? error
                          : fillTableSheet(workbook, kChangesSheetName, groupChangesTable(history));
    });
}

Result<void> writeMemberSearchWorkbook(const std::filesystem::path& path,
                                       const std::vector<MemberStay>& stays) {
    MemberDetails table;
    table.headings = stayHeadings();
    for (const MemberStay& stay : stays) {
        addRow(table, stayCells(stay));
    }
    return writeWorkbookFile(path, [&table](lxw_workbook* workbook) {
        return fillTableSheet(workbook, kStaysSheetName, table);
    });
}
