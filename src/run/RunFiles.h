#pragma once

#include <ctime>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/RunRecords.h"
#include "page/MemberAnswers.h"
#include "results/RunResults.h"

// What the page wait found of the group's load, for judging the one read of its rows.
struct LoadFacts {
    // The read failed: the page's renderer had gone, or the read was never answered.
    bool readFailed = false;
    // The member service's answers for the load, where the run went by them; nothing for a page
    // read by its own texts.
    std::optional<GroupLoad> answers;
    // The members those answers stated, where each of them told who came; nothing for a page
    // read by its own texts.
    std::optional<std::vector<MemberFacts>> members;
    // The service refused the group part of the way.
    std::optional<Refusal> refusal;
    // The member count the wait last saw on the page, and the picked group's, for a page read by
    // its texts whose read shows none.
    std::optional<int> countSeen;
    std::optional<int> pickedCount;
};

// A run's files once they are written: what became of them, and what the report adds.
struct WrittenRun {
    RunOutcome outcome;
    // Why the read was taken as short of the group, beyond its numbers; empty when it was not.
    std::string shortReason;
    // The members read, for the history and for a batch.
    MemberSnapshot members;
    // The history's lines for the report.
    std::vector<std::string> historyLines;
    // Whether the history took the run, once the run was complete and its files written: nothing
    // where it was not offered.
    std::optional<bool> keptInHistory;
    // The group's result files written, UTF-8 paths.
    std::vector<std::string> filesWritten;
    // Whether the details workbook was written, once it has been tried; it is written on a
    // thread of its own. Invalid when the run writes no workbook.
    std::future<Result<void>> workbook;
};

// Turns the one read of the page's table into the group's files: the lists and sheets, the
// history of a complete run, and the details workbook, started on a thread of its own. A read
// short of the group never replaces the group's earlier files. `now` is the local time of the run.
WrittenRun writeRunFiles(const RunRequest& run, std::optional<MemberTable> read,
                         const LoadFacts& load, RunRecords& records, const std::tm& now,
                         std::string_view mailSuffix);
