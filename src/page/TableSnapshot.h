#pragma once

#include "members/MemberSnapshot.h"
#include "members/MemberTable.h"

inline constexpr const char* kJoinedHeading = "入群时间";
inline constexpr const char* kLastSpokeHeading = "最后发言";
inline constexpr const char* kLevelHeading = "等级";

// The members of the page's table for the history: the nick, card and number from the columns
// the member rows are read by, and the join date, last message and level from the columns whose
// headings name them, empty where the heading row has none. Rows without a number are left out,
// and a number the table holds twice keeps its first row.
MemberSnapshot memberSnapshot(const MemberTable& table);
