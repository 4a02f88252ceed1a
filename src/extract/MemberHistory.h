#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "extract/MembershipChanges.h"

// The store's file in the application folder.
inline constexpr const char* kHistoryFileName = "成员历史.sqlite";

// One complete run as the history keeps it.
struct HistoryRun {
    std::int64_t id = 0;
    std::string groupNumber;
    std::string groupName;  // the group's name at that run
    std::string time;       // local time of the run, "YYYY-MM-DD HH:MM:SS"
    int membersRead = 0;
    bool operator==(const HistoryRun&) const = default;
};

struct HistoryGroup {
    std::string number;
    std::string name;              // the name of its latest run
    std::vector<HistoryRun> runs;  // oldest first
};

struct HistoryListing {
    std::vector<HistoryGroup> groups;  // by name, then number
    std::string problem;               // why the history could not be read; empty when it was
};

// A run's members compared with another run of the same group.
struct HistoryComparison {
    // The run the members are compared with; nothing for a group's first run, which is
    // compared with nothing.
    std::optional<HistoryRun> base;
    std::vector<MemberChange> changes;
    ChangeCounts counts;
    // changeReportLine() for the base run, or empty when there is none.
    std::string reportLine;
    // Why the history could not be read, in Chinese; empty when it was.
    std::string problem;
};

struct HistorySave {
    bool saved = false;
    std::optional<HistoryRun> run;  // the run as saved
    // The run compared with the group's previous complete run, as at the moment of saving.
    HistoryComparison comparison;
    // For the completion report: "成员历史没有保存：…" when it was not saved, or what became of a
    // damaged store when the run went into a new one; empty when all went well.
    std::string problem;
};

struct HistoryOptions {
    // How long a save waits for another program that holds the store's write lock.
    int busyTimeoutMs = 1000;
};

// The membership history of every group in "成员历史.sqlite" of a folder, through Qt's SQLite
// driver. Each complete run adds a run and, for its members, only what differs from the group's
// previous run: a member's values are kept as one span from the run that first saw them to the
// last run that still did, so an unchanged group adds one small row per run. Each call opens
// and closes its own connection, so that a store is never left open between runs.
class MemberHistory {
public:
    explicit MemberHistory(std::string folder, HistoryOptions options = {});

    // The store's path, UTF-8.
    std::string path() const;

    // Reads the group's latest complete run and compares the members with it, without writing;
    // for the details workbook, which is written before the run is saved.
    HistoryComparison compareWithLatestRun(const std::string& groupNumber,
                                           const MemberSnapshot& members) const;

    // Saves a complete run in one transaction. A locked, full or unwritable store saves nothing
    // and says why; a damaged one is renamed to "成员历史.sqlite.损坏-YYYYMMDD-HHMM" (never
    // deleted) and the run starts a new store. Touches no file but the store's own.
    // `when` is the local time of the run.
    HistorySave saveRun(const std::string& groupNumber, const std::string& groupName,
                        const std::tm& when, const MemberSnapshot& members);

    // Every group of the store with its runs.
    HistoryListing groups() const;

    // The members of a saved run, in the order they were first seen.
    std::optional<MemberSnapshot> membersOf(std::int64_t runId) const;

    // The changes from one run of a group to another (either may be the later one); a problem
    // when either run is unknown or they are runs of different groups.
    HistoryComparison changesBetween(std::int64_t fromRunId, std::int64_t toRunId) const;

private:
    std::string folder_;
    HistoryOptions options_;
};
