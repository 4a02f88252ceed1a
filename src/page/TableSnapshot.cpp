#include "page/TableSnapshot.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "page/MemberColumns.h"

namespace {

std::string cellAt(const MemberCells& row, std::optional<std::size_t> column) {
    return column && *column < row.cells.size() ? std::string(withoutPageBlanks(row.cells[*column]))
                                                : std::string();
}

}  // namespace

MemberSnapshot memberSnapshot(const MemberTable& table) {
    const MemberColumns columns = findMemberColumns(table.headings);
    const std::optional<std::size_t> joined = headingColumn(table.headings, kJoinedHeading);
    const std::optional<std::size_t> lastSpoke = headingColumn(table.headings, kLastSpokeHeading);
    const std::optional<std::size_t> level = headingColumn(table.headings, kLevelHeading);
    std::vector<SnapshotMember> rows;
    rows.reserve(table.rows.size());
    for (const MemberCells& row : table.rows) {
        SnapshotMember member;
        if (row.cells.empty()) {
            // A row given by its names and number alone.
            member.nick = withoutPageBlanks(row.nickname.value_or(""));
            member.card = withoutPageBlanks(row.card.value_or(""));
            member.number = withoutPageBlanks(row.number.value_or(""));
        } else {
            member.nick = cellAt(row, columns.nickname);
            member.card = cellAt(row, columns.card);
            member.number = cellAt(row, columns.number);
            member.joined = cellAt(row, joined);
            member.lastSpoke = cellAt(row, lastSpoke);
            member.level = cellAt(row, level);
        }
        rows.push_back(std::move(member));
    }
    return uniqueMembers(std::move(rows));
}
