#include "history/RunRecordsOnDisk.h"
#include "history/HistorySheets.h"

#include "history/HistoryReads.h"
#include "history/HistoryTexts.h"
#include "history/MemberHistory.h"
#include "results/DetailsWorkbook.h"

// A history that cannot be written is named in the report and leaves the files as they are.
RunRecords::Kept RunRecordsOnDisk::keepInHistory(const ResultTarget& group, const std::tm& when,
                                                 const MemberSnapshot& members) {
    MemberHistory history(appFolder_);
    const Result<SavedRun> saved =
        history.saveRun(group.groupNumber, group.groupName, when, members);
    Kept kept;
    if (saved) {
        if (std::string line = historyReportLine(saved->comparison); !line.empty()) {
            kept.reportLines.push_back(std::move(line));
        }
        if (saved->comparison.base) {
            kept.changes = saved->comparison.changes;
        }
    }
    if (std::string problem = historySaveProblem(saved); !problem.empty()) {
        kept.reportLines.push_back(std::move(problem));
    }
    kept.saved = saved.has_value();
    return kept;
}

std::string RunRecordsOnDisk::keepLatestRead(const ResultTarget& group, const std::tm& when,
                                             const ReadOutcome& outcome) {
    return latestReadProblem(
        ::keepLatestRead(appFolder_, group.groupNumber, group.groupName, when, outcome));
}

Result<void> RunRecordsOnDisk::writeDetailsWorkbook(const std::filesystem::path& path,
                                                    const MemberDetails& details,
                                                    const std::optional<MembershipSheets>& sheets) {
    return sheets ? ::writeDetailsWorkbook(path, details, *sheets)
                  : ::writeDetailsWorkbook(path, details);
}
