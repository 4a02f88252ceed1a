#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/LatestRead.h"
#include "history/MemberHistory.h"
#include "history/QuietMembers.h"

// One group of the history as the overview reads it: its runs and who its latest run saw, by
// number, and by what the quiet list goes by.
struct GroupRecord {
    std::string number;
    std::string name;                  // the name of its latest run
    std::vector<RunFigures> runs;      // oldest first
    std::vector<std::string> numbers;  // the latest run's members, in no order
    std::vector<MembersAlike> alike;   // the same members
    // The account's role in the group as the service's group list said it last; empty where
    // none did.
    std::string role;
    // What came of the group's latest read, where the history kept it.
    std::optional<LatestRead> latestRead;
};

// When the group was last read and whether that read worked.
struct ReadShown {
    std::string time;    // "YYYY-MM-DD HH:MM:SS"
    std::string result;  // "完整", or what came of a read that did not work
    bool operator==(const ReadShown&) const = default;
};

// The latest complete run and "完整" where the group's latest read was that run; else the later
// read's time and what came of it. Nothing for a group without a complete run.
ReadShown latestReadShown(const GroupRecord& group);

// The account's role in the group, "我创建的", "我管理的" or "我加入的"; empty where it is not
// known.
std::string overviewRole(const GroupRecord& group);

// One row of "总览".
struct OverviewRow {
    std::string number;
    std::string name;
    std::string role;
    // The latest read, as latestReadShown() gives it.
    std::string latestTime;
    std::string result;
    int members = 0;  // as the latest complete run read them
    // Members now less those of the latest run at least 7 (30) days before `now`; nothing when
    // the group was first read later than that.
    std::optional<int> change7;
    std::optional<int> change30;
    // Who joined and left in the runs of the last 7 days, each compared with the run before.
    int joined7 = 0;
    int left7 = 0;
    int quiet = 0;           // quiet members of the latest run under the quiet list's settings
    bool rolesKnown = true;  // whether the latest run told the owner and the admins apart
    bool operator==(const OverviewRow&) const = default;
};

// `time` ("YYYY-MM-DD HH:MM:SS") `days` calendar days earlier, at the same time of day.
std::string daysBefore(std::string_view time, int days);

// One row per group, in the order given; `now` is the local time the days count back from.
std::vector<OverviewRow> overviewRows(const std::vector<GroupRecord>& groups, std::string_view now,
                                      const QuietSettings& quiet);

// The members two groups have in common now.
struct GroupOverlap {
    std::size_t first = 0;             // index of the one group in the records
    std::size_t second = 0;            // and of the other, after it
    std::vector<std::string> numbers;  // each once, by number
    bool operator==(const GroupOverlap&) const = default;
};

// The people of every group's latest run, counted once each.
struct PeopleFigures {
    std::size_t distinct = 0;           // different member numbers across all groups
    std::size_t inSeveral = 0;          // of them, in two groups or more
    std::vector<GroupOverlap> largest;  // the largest overlaps first, at most the number asked
    bool operator==(const PeopleFigures&) const = default;
};

PeopleFigures peopleAcross(const std::vector<GroupRecord>& groups, std::size_t maxOverlaps = 5);

// "成员总数（去重）N人，其中M人在两个或更多群里。"
std::string peopleText(const PeopleFigures& people);
// "群A 与 群B：N人"
std::string overlapText(const GroupOverlap& overlap, const std::vector<GroupRecord>& groups);

// The headings and texts of the overview's table, which the window and the report share.
std::vector<std::string> overviewHeadings();
std::vector<std::string> overviewCells(const OverviewRow& row);
// The columns of overviewCells() that hold whole numbers, for sorting and for the workbook.
std::vector<std::size_t> overviewNumberColumns();
