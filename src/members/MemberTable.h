#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What one member row of the page's tables holds for the program: the texts of its cells at
// positions 2 and 3 (the member's two names) and 4 (the member's number), and the texts of all
// its cells in row order, exactly as the page gives them. A cell the row does not have is absent.
struct MemberCells {
    std::optional<std::string> nickname;
    std::optional<std::string> card;
    std::optional<std::string> number;
    std::vector<std::string> cells = {};
    bool operator==(const MemberCells&) const = default;

    // The two names and the number from the cells at the given positions; by default those of
    // a page without a tag column.
    static MemberCells fromCells(std::vector<std::string> cells, std::size_t nickname = 2,
                                 std::size_t card = 3, std::size_t number = 4) {
        const auto at = [&cells](std::size_t i) {
            return i < cells.size() ? std::optional<std::string>(cells[i]) : std::nullopt;
        };
        MemberCells row{at(nickname), at(card), at(number)};
        row.cells = std::move(cells);
        return row;
    }
};

// Every member row of the page: rows 1 onward of every table, tables in document order.
using MemberRows = std::vector<MemberCells>;

// The page's member tables as one read gives them: the texts of the heading row (row 0 of the
// first table that holds members), every member row, and the text of the member-count element
// ("groupMemberTit") at the same moment, when the page has one.
struct MemberTable {
    std::vector<std::string> headings;
    MemberRows rows;
    std::optional<std::string> memberCountText = std::nullopt;
};

// A cell's text without the blanks the page puts around its texts: the program's blanks and the
// no-break spaces ("&nbsp;") the page pads its cells with, which no other text holds.
std::string_view withoutPageBlanks(std::string_view text);
