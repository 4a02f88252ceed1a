#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/GroupRecords.h"
#include "history/QuietMembers.h"
#include "platform/Result.h"
#include "results/MemberDetails.h"

// A span of local time, "YYYY-MM-DD HH:MM:SS" at both ends: the runs after `from` up to `to`
// count, each with its changes since the run before it.
struct ReportSpan {
    std::string from;
    std::string to;
    bool operator==(const ReportSpan&) const = default;
};

// One group in the report: its members at the span's two ends and what changed between.
struct SpanRow {
    std::string number;
    std::string name;
    std::string role;
    // The members of the latest run at or before the span's start, and at or before its end;
    // nothing where the group had no run yet.
    std::optional<int> membersAtStart;
    std::optional<int> membersAtEnd;
    int runs = 0;  // the runs within the span
    ChangeCounts counts;
    int quiet = 0;  // quiet members of the latest run, whatever the span
    // The latest read and whether it worked, as the overview names them, whatever the span.
    ReadShown latestRead;
    bool operator==(const SpanRow&) const = default;
};

// A change with the run it came with.
struct ReportChange {
    std::string time;
    std::string groupName;
    std::string groupNumber;
    MemberChange change;
};

struct ReportQuiet {
    std::string groupName;
    std::string groupNumber;
    QuietMember member;
};

struct MemberReport {
    ReportSpan span;
    std::vector<SpanRow> rows;          // in the order of the groups
    std::vector<ReportChange> changes;  // by group, then by run, each run's in its order
    std::vector<ReportQuiet> quiet;     // by group, each group's longest silent first
    ChangeCounts totals;
};

MemberReport memberReport(const std::vector<GroupChanges>& groups, const ReportSpan& span,
                          const QuietSettings& quiet);

// "成员报告 <从>–<到>.xlsx", both ends to the minute as "YYYY-MM-DD HHMM".
std::string memberReportFileName(const ReportSpan& span);
// What `--report` and the round's summary say of it: the span, the groups and the counts.
std::string memberReportSummary(const MemberReport& report);

// The report's sheets: "总览" (one row per group, with its latest read as the overview's),
// "成员变动" (every join, leave, rename and
// change of role with its run's time and group) and "不活跃成员" (the quiet members now).
MemberDetails spanRowsTable(const MemberReport& report);
MemberDetails reportChangesTable(const MemberReport& report);
MemberDetails reportQuietTable(const MemberReport& report);
Result<void> writeMemberReport(const std::filesystem::path& path, const MemberReport& report);

// The last few reports in the details folder, newest first, as their file names.
std::vector<std::string> latestReports(const std::filesystem::path& detailsFolder,
                                       std::size_t most = 5);

// When the report after the scheduled rounds is due.
struct ReportSchedule {
    enum class Every { Never, Week, Days };
    Every every = Every::Never;
    int days = 7;  // for Every::Days, 1 to 90
    bool operator==(const ReportSchedule&) const = default;
};

// The span the next report covers, when one is due at `now`: after the first round of a
// calendar week (Monday to Sunday) that has no report yet, or once `days` days have passed since
// the last; it begins where the last one ended (`lastTo`), or a week (or `days`) before `now`
// for the first.
std::optional<ReportSpan> dueReport(const ReportSchedule& schedule,
                                    const std::optional<std::string>& lastTo, std::string_view now);

// "成员报告记录.txt" in the application folder: one line "<到>\t<file name>" per report the
// schedule wrote, the last one last.
inline constexpr const char* kReportLogName = "成员报告记录.txt";
std::optional<std::string> lastScheduledReportEnd(const std::filesystem::path& appFolder);
Result<void> noteScheduledReport(const std::filesystem::path& appFolder, const ReportSpan& span,
                                 const std::string& fileName);
