#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "history/HistorySheets.h"
#include "history/RunRecords.h"

// Keeps a run's records in memory: the runs the history was given, the reads' outcomes and the
// workbooks asked for, with what the test says of them.
class FakeRunRecords : public RunRecords {
public:
    struct KeptRun {
        ResultTarget group;
        MemberSnapshot members;
    };

    Kept keepInHistory(const ResultTarget& group, const std::tm&,
                       const MemberSnapshot& members) override {
        kept.push_back({group, members});
        return Kept{historyLines, std::nullopt, historySaved};
    }
    std::string keepLatestRead(const ResultTarget& group, const std::tm&,
                               const ReadOutcome& outcome) override {
        reads.push_back({group, outcome});
        return readProblem;
    }
    Result<void> writeDetailsWorkbook(const std::filesystem::path& path,
                                      const MemberDetails& details,
                                      const std::optional<MembershipSheets>&) override {
        const std::lock_guard lock(mutex_);
        workbooks.push_back({path, details.members.size()});
        if (workbookError) {
            return *workbookError;
        }
        return {};
    }

    struct Workbook {
        std::filesystem::path path;
        std::size_t rows = 0;
    };
    struct KeptRead {
        ResultTarget group;
        ReadOutcome outcome;
    };
    std::vector<KeptRun> kept;
    std::vector<KeptRead> reads;
    std::vector<Workbook> workbooks;
    // What the history adds to a report, and why a workbook could not be written.
    std::vector<std::string> historyLines;
    // Whether the history takes the runs it is given, and what a read that could not be kept adds.
    bool historySaved = true;
    std::string readProblem;
    std::optional<Error> workbookError;

private:
    std::mutex mutex_;
};
