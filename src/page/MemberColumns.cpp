#include "page/MemberColumns.h"

#include <optional>
#include <string_view>

namespace {

std::string_view trimmed(std::string_view text) {
    // Blanks as the page's headings carry them: spaces, tabs, line breaks and no-break spaces.
    constexpr std::string_view kNoBreakSpace = "\u00A0";
    constexpr std::string_view kAsciiBlanks = " \t\r\n";
    bool changed = true;
    while (changed && !text.empty()) {
        changed = false;
        if (kAsciiBlanks.find(text.front()) != std::string_view::npos) {
            text.remove_prefix(1);
            changed = true;
        } else if (text.starts_with(kNoBreakSpace)) {
            text.remove_prefix(kNoBreakSpace.size());
            changed = true;
        }
        if (text.empty()) {
            break;
        }
        if (kAsciiBlanks.find(text.back()) != std::string_view::npos) {
            text.remove_suffix(1);
            changed = true;
        } else if (text.ends_with(kNoBreakSpace)) {
            text.remove_suffix(kNoBreakSpace.size());
            changed = true;
        }
    }
    return text;
}

std::optional<std::size_t> headingAt(const std::vector<std::string>& headings,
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

}  // namespace

MemberColumns findMemberColumns(const std::vector<std::string>& headings) {
    MemberColumns columns;
    columns.nickname = headingAt(headings, kNicknameHeading).value_or(columns.nickname);
    columns.card = headingAt(headings, kCardHeading).value_or(columns.card);
    columns.number = headingAt(headings, kNumberHeading).value_or(columns.number);
    return columns;
}

void placeByColumns(MemberTable& table) {
    const MemberColumns columns = findMemberColumns(table.headings);
    if (columns == MemberColumns{}) {
        return;
    }
    for (MemberCells& row : table.rows) {
        row = MemberCells::fromCells(std::move(row.cells), columns.nickname, columns.card,
                                     columns.number);
    }
}
