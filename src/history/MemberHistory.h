#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryError.h"
#include "history/MembershipChanges.h"
#include "history/QuietMembers.h"
#include "platform/Result.h"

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

// A run's members compared with another run of the same group.
struct HistoryComparison {
    // The run the members are compared with; nothing for a group's first run, which is
    // compared with nothing.
    std::optional<HistoryRun> base;
    std::vector<MemberChange> changes;
    ChangeCounts counts;
};

// A run as saved.
struct SavedRun {
    HistoryRun run;
    // The run compared with the group's previous complete run, as at the moment of saving.
    HistoryComparison comparison;
    // A damaged store that the save found, and renamed before the run went into a new store: the
    // name it was given beside it ("成员历史.sqlite.损坏-YYYYMMDD-HHMM"). Nothing when the store
    // was sound.
    std::optional<std::string> setAsideAs;
};

// A run with the counts of what changed in it since the group's previous run, which the store
// keeps with the run.
struct RunFigures {
    HistoryRun run;
    // Nothing for a group's first run, which is compared with nothing.
    std::optional<ChangeCounts> changes;
    bool operator==(const RunFigures&) const = default;
};

// A run with its changes since the group's previous run, for a group's whole history.
struct RunChanges {
    RunFigures figures;
    std::vector<MemberChange> changes;  // empty for the group's first run
};

// One stay of a member in a group: from the run that first saw them to the last run that still
// did, with no run of the group between that missed them. A member who left and came back has
// a stay for each time.
struct MemberStay {
    std::string number;
    std::string groupNumber;
    std::string groupName;  // the group's name at its latest run
    HistoryRun firstSeen;
    HistoryRun lastSeen;
    // The first run that no longer saw them; nothing while the group's latest run still does.
    std::optional<HistoryRun> leftBy;
    std::string joined;  // "入群时间" as the page showed it last in the stay
    // The cards and nicks of the stay, each once, in the order they were first seen; an empty
    // card is no name.
    std::vector<std::string> cards;
    std::vector<std::string> nicks;
    bool operator==(const MemberStay&) const = default;
};

struct MemberSearch {
    // By member number, then by group name and number, then oldest first.
    std::vector<MemberStay> stays;
    // More members matched than the search lists.
    bool cut = false;
};

// A group with the figures of its runs and the members of its latest run.
struct GroupLatest {
    std::string number;
    std::string name;              // the name of its latest run
    std::vector<RunFigures> runs;  // oldest first
    MemberSnapshot members;
};

// A group with the figures of its runs and of its latest run's members only what the overview
// counts: who they are, and how many have each join, last message and role.
struct GroupOutline {
    std::string number;
    std::string name;                  // the name of its latest run
    std::vector<RunFigures> runs;      // oldest first
    std::vector<std::string> numbers;  // the latest run's members, in no order
    std::vector<MembersAlike> alike;   // the same members
};

// A group with the changes of those of its runs that fall within a span of time.
struct GroupSpanChanges {
    GroupLatest latest;
    // Every run of the group, oldest first; the changes only of the runs within the span.
    std::vector<RunChanges> runs;
};

struct HistoryOptions {
    // How long a save waits for another program that holds the store's write lock.
    int busyTimeoutMs = 1000;
};

// The membership history of every group in "成员历史.sqlite" of a folder, kept in a
// HistoryStore. Each complete run adds a run and, for its members, only what differs from the
// group's previous run: a member's values are kept as one span from the run that first saw them
// to the last run that still did, so an unchanged group adds one small row per run. Every call
// opens and closes its own connection, so that a store is never left open between runs. Errors
// are HistoryError codes.
class MemberHistory {
public:
    explicit MemberHistory(std::string folder, HistoryOptions options = {});

    // The store's path, UTF-8, and the folder that holds it.
    std::string path() const;
    const std::string& folder() const { return folder_; }

    // Reads the group's latest complete run and compares the members with it, without writing;
    // for the details workbook, which is written before the run is saved.
    Result<HistoryComparison> compareWithLatestRun(const std::string& groupNumber,
                                                   const MemberSnapshot& members) const;

    // Saves a complete run in one transaction. A locked, full or unwritable store saves nothing
    // and gives the reason; a damaged one is renamed to "成员历史.sqlite.损坏-YYYYMMDD-HHMM"
    // (never deleted) and the run starts a new store. HistoryError::NotSetAside when the damaged
    // store could not be renamed, HistoryError::NotRestarted when it was and the new store could
    // not be made. Touches no file but the store's own. `when` is the local time of the run.
    Result<SavedRun> saveRun(const std::string& groupNumber, const std::string& groupName,
                             const std::tm& when, const MemberSnapshot& members);

    // Every group of the store with its runs, by name, then number.
    Result<std::vector<HistoryGroup>> groups() const;

    // The members of a saved run, in the order they were first seen; HistoryError::NoHistory
    // when there is no store yet, HistoryError::NoSuchRun when the run is unknown.
    Result<MemberSnapshot> membersOf(std::int64_t runId) const;

    // The changes from one run of a group to another (either may be the later one);
    // HistoryError::NoHistory when there is no store yet, HistoryError::UnknownRuns when either
    // run is unknown or they are runs of different groups.
    Result<HistoryComparison> changesBetween(std::int64_t fromRunId, std::int64_t toRunId) const;

    // Every run of the group with its counts of changes, oldest first; none for a group the store
    // does not hold.
    Result<std::vector<RunFigures>> runFigures(const std::string& groupNumber) const;

    // Every group with its runs and its latest run's members, by name, then number, in one read.
    Result<std::vector<GroupLatest>> latestOfEveryGroup() const;

    // Every group as latestOfEveryGroup() gives it, with its members in outline; a tenth of the
    // time to read.
    Result<std::vector<GroupOutline>> outlineOfEveryGroup() const;

    // Every run of the group with its changes since the group's previous run, oldest first.
    Result<std::vector<RunChanges>> groupHistory(const std::string& groupNumber) const;

    // Every group as latestOfEveryGroup() gives it, with the changes of its runs after `from` up
    // to `to` (both "YYYY-MM-DD HH:MM:SS"), in one read of only the spans those runs began or
    // ended.
    Result<std::vector<GroupSpanChanges>> changesWithin(const std::string& from,
                                                        const std::string& to) const;

    // The stays in every group of the members whose number is `text`, or whose card or nick
    // holds it (ASCII letters in either case), for at most `maxMembers` members; blanks around
    // the text do not count, and an empty text finds no one.
    Result<MemberSearch> findMembers(const std::string& text, std::size_t maxMembers = 200) const;

private:
    std::string folder_;
    HistoryOptions options_;
};
