#pragma once

#include <string>
#include <vector>

#include "history/GroupOverview.h"
#include "history/MemberHistory.h"
#include "platform/Result.h"

// A group's record with every run's changes and its latest run's members, for a report.
struct GroupChanges {
    GroupRecord record;
    std::vector<RunChanges> history;  // oldest first
    MemberSnapshot members;           // as the latest run saw them
};

// Every group of the history with its runs, its latest read and its latest run's members, by
// name, then number; none where there is no store yet. Errors are HistoryError codes.
Result<std::vector<GroupRecord>> readGroupRecords(const MemberHistory& history);
// The groups with the changes of the runs after `from` up to `to` (both "YYYY-MM-DD HH:MM:SS"),
// the other runs coming without theirs, and with the latest run's members in full; the records
// are without the numbers and the members alike, which the members hold.
Result<std::vector<GroupChanges>> readGroupChanges(const MemberHistory& history,
                                                   const std::string& from, const std::string& to);
