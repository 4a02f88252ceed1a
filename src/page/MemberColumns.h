#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "members/MemberTable.h"
#include "page/Browser.h"

// Where a member row holds the member's nickname, group card and number. The member page puts a
// tag column before the number in groups that use member tags, so the columns are found by the
// heading row's texts; a heading the row lacks keeps its usual position.
struct MemberColumns {
    std::size_t nickname = 2;
    std::size_t card = 3;
    std::size_t number = 4;
    bool operator==(const MemberColumns&) const = default;
};

inline constexpr const char* kNicknameHeading = "成员";
inline constexpr const char* kCardHeading = "群名片";
inline constexpr const char* kNumberHeading = "QQ号";

// The column whose heading, without the blanks around it, is the text; failing that, the first
// whose heading holds the text.
std::optional<std::size_t> headingColumn(const std::vector<std::string>& headings,
                                         std::string_view wanted);

// The three columns by headingColumn().
MemberColumns findMemberColumns(const std::vector<std::string>& headings);

// Takes each row's names and number from its cells at the table's columns. Rows keep what they
// hold when the columns are the usual ones.
void placeByColumns(MemberTable& table);
