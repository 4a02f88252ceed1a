/*
 * Finds the cells of a member row that hold the nickname, card and number by the texts of the
 * heading row. headingColumn() searches for one heading, findMemberColumns() does so for all three
 * and falls back to the default positions, and placeByColumns() rebuilds the rows of a table whose
 * columns differ from those.
 */
#include "page/MemberColumns.h"

#include <optional>
#include <string_view>

std::string_view withoutPageBlanks(std::string_view text) {
    constexpr std::string_view kNoBreakSpace = "\u00A0";
    constexpr std::string_view kAsciiBlanks = " \t\r\n";
    // Each pass takes one blank off one end, so mixed runs of blanks go in any order. The no-break
    // space is two bytes in UTF-8 and must be removed whole.
    for (;;) {
        if (!text.empty() && kAsciiBlanks.find(text.front()) != std::string_view::npos) {
            text.remove_prefix(1);
        } else if (text.starts_with(kNoBreakSpace)) {
            text.remove_prefix(kNoBreakSpace.size());
        } else if (!text.empty() && kAsciiBlanks.find(text.back()) != std::string_view::npos) {
            text.remove_suffix(1);
        } else if (text.ends_with(kNoBreakSpace)) {
            text.remove_suffix(kNoBreakSpace.size());
        } else {
            return text;
        }
    }
}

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
