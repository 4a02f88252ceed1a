#include "page/MemberSnapshot.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "page/MemberColumns.h"

namespace {

// The blanks the page puts around its texts: spaces, tabs, line breaks and no-break spaces.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kNoBreakSpace = "\u00A0";
    constexpr std::string_view kAsciiBlanks = " \t\r\n";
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

// The column whose heading is the text, failing that the first whose heading holds it.
std::optional<std::size_t> columnOf(const std::vector<std::string>& headings,
                                    std::string_view wanted) {
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (trimmed(headings[i]) == wanted) {
            return i;
        }
    }
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (headings[i].find(wanted) != std::string::npos) {
            return i;
        }
    }
    return std::nullopt;
}

std::string cellAt(const MemberCells& row, std::optional<std::size_t> column) {
    return column && *column < row.cells.size() ? std::string(trimmed(row.cells[*column]))
                                                : std::string();
}

}  // namespace

MemberSnapshot memberSnapshot(const MemberTable& table) {
    const MemberColumns columns = findMemberColumns(table.headings);
    const std::optional<std::size_t> joined = columnOf(table.headings, kJoinedHeading);
    const std::optional<std::size_t> lastSpoke = columnOf(table.headings, kLastSpokeHeading);
    const std::optional<std::size_t> level = columnOf(table.headings, kLevelHeading);
    std::vector<SnapshotMember> rows;
    rows.reserve(table.rows.size());
    for (const MemberCells& row : table.rows) {
        SnapshotMember member;
        if (row.cells.empty()) {
            // A row given by its names and number alone.
            member.nick = trimmed(row.name2.value_or(""));
            member.card = trimmed(row.name3.value_or(""));
            member.number = trimmed(row.number.value_or(""));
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
