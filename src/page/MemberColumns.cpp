#include "page/MemberColumns.h"

#include <optional>
#include <string_view>

std::optional<std::size_t> headingColumn(const std::vector<std::string>& headings,
                                         std::string_view wanted) {
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (withoutPageBlanks(headings[i]) == wanted) {
            return i;
        }
    }
    // Runs only after no heading matched exactly. With "成员标签" before "成员", a search for "成员"
    // therefore gives 1, not 0.
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (headings[i].find(wanted) != std::string::npos) {
            return i;
        }
    }
    return std::nullopt;
}

MemberColumns findMemberColumns(const std::vector<std::string>& headings) {
    MemberColumns columns;
    columns.nickname = headingColumn(headings, kNicknameHeading).value_or(columns.nickname);
    columns.card = headingColumn(headings, kCardHeading).value_or(columns.card);
    columns.number = headingColumn(headings, kNumberHeading).value_or(columns.number);
    return columns;
}

void placeByColumns(MemberTable& table) {
    const MemberColumns columns = findMemberColumns(table.headings);
    // With one extra column before the number, the columns are 2, 3 and 5 instead of 2, 3 and 4,
    // and the rows are rebuilt.
    if (columns == MemberColumns{}) {
        return;
    }
    for (MemberCells& row : table.rows) {
        row = MemberCells::fromCells(std::move(row.cells), columns.nickname, columns.card,
                                     columns.number);
    }
}
