#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Browser.h"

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

// A heading matches when its text, without the blanks around it, is the heading's text; failing
// that, the first heading that holds the text matches.
MemberColumns findMemberColumns(const std::vector<std::string>& headings);

// Takes each row's names and number from its cells at the table's columns. Rows keep what they
// hold when the columns are the usual ones.
void placeByColumns(MemberTable& table);
