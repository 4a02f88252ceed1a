#include "history/HistorySheets.h"

#include <set>

#include "results/DetailsWorkbook.h"

namespace fs = std::filesystem;

namespace {

MemberDetails changesTable(const std::vector<MemberChange>& changes) {
    MemberDetails table;
    table.headings = changeHeadings();
    table.members.reserve(changes.size());
    for (const MemberChange& change : changes) {
        std::vector<DetailCell>& row = table.members.emplace_back();
        for (const std::string& text : changeCells(change)) {
            row.push_back(cellOf(text));
        }
    }
    return table;
}

std::string daysText(std::optional<int> days) {
    return days ? std::to_string(*days) : std::string();
}

int fillActivity(lxw_workbook* workbook, const MembershipSheets& sheets) {
    MemberDetails table;
    const bool exact = sheets.facts.has_value();
    table.headings = activityHeadings(exact);
    const std::vector<MemberActivity> rows =
        memberActivity(sheets.members, sheets.runDay, exact ? &*sheets.facts : nullptr);
    table.members.reserve(rows.size());
    for (const MemberActivity& row : rows) {
        const SnapshotMember& m = row.member;
        std::vector<DetailCell>& cells = table.members.emplace_back();
        if (!exact) {
            for (const std::string& text :
                 {m.number, m.card, m.nick, m.lastSpoke, daysText(row.daysSinceSpoke), m.joined,
                  daysText(row.daysSinceJoined), m.level}) {
                cells.push_back(cellOf(text));
            }
            continue;
        }
        for (const std::string& text : {m.number, m.card, m.nick, m.role}) {
            cells.push_back(cellOf(text));
        }
        cells.push_back(row.spokeAt);
        cells.push_back(cellOf(daysText(row.daysSinceSpoke)));
        cells.push_back(row.joinedAt);
        cells.push_back(cellOf(daysText(row.daysSinceJoined)));
        cells.push_back(cellOf(m.level));
    }
    return fillTableSheet(workbook, kActivitySheetName, table,
                          exact ? std::set<std::size_t>{5, 7} : std::set<std::size_t>{4, 6});
}

int fillWithHistory(lxw_workbook* workbook, const MemberDetails& details,
                    const MembershipSheets& sheets) {
    int error = fillTableSheet(workbook, kDetailsSheetName, details);
    if (error == 0 && sheets.changes) {
        error = fillTableSheet(workbook, kChangesSheetName, changesTable(*sheets.changes));
    }
    if (error == 0) {
        error = fillActivity(workbook, sheets);
    }
    return error;
}

}  // namespace

std::vector<std::string> activityHeadings(bool withRoles) {
    std::vector<std::string> headings = {"QQ号",       "群名片",   "昵称",     "最后发言",
                                         "未发言天数", "入群时间", "入群天数", "等级(积分)"};
    if (withRoles) {
        headings.insert(headings.begin() + 3, "身份");
    }
    return headings;
}

Result<void> writeDetailsWorkbook(const fs::path& path, const MemberDetails& details,
                                  const MembershipSheets& sheets) {
    return writeWorkbookFile(path, [&details, &sheets](lxw_workbook* workbook) {
        return fillWithHistory(workbook, details, sheets);
    });
}

Result<void> writeDetailsWorkbook(const fs::path& path, const MemberDetails& details,
                                  const MembershipSheets& sheets, const FileOpener& opener) {
    return writeWorkbookFile(
        path,
        [&details, &sheets](lxw_workbook* workbook) {
            return fillWithHistory(workbook, details, sheets);
        },
        opener);
}

Result<void> writeChangesWorkbook(const fs::path& path, const std::vector<MemberChange>& changes) {
    return writeWorkbookFile(path, [&changes](lxw_workbook* workbook) {
        return fillTableSheet(workbook, kChangesSheetName, changesTable(changes));
    });
}
