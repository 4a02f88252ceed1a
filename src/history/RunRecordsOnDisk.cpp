#include "history/RunRecordsOnDisk.h"
#include "history/HistorySheets.h"

#include "history/HistoryReads.h"
#include "history/HistoryTexts.h"
#include "history/MemberHistory.h"
#include "platform/FilePath.h"
#include "results/DetailsWorkbook.h"

// A history that cannot be written is named in the report and leaves the files as they are.
RunRecords::Kept RunRecordsOnDisk::keepInHistory(const ResultTarget& group, const std::tm& when,
                                                 const MemberSnapshot& members) {
    MemberHistory history(appFolder_);
    const HistorySave saved = history.saveRun(group.groupNumber, group.groupName, when, members);
    Kept kept;
    if (std::string line = historyReportLine(saved.comparison); !line.empty()) {
        kept.reportLines.push_back(std::move(line));
    }
    if (std::string problem = historySaveProblem(saved, pathFromUtf8(history.path()));
        !problem.empty()) {
        kept.reportLines.push_back(std::move(problem));
    }
    if (saved.comparison.base) {
        kept.changes = saved.comparison.changes;
    }
    kept.saved = saved.saved;
    return kept;
}

std::string RunRecordsOnDisk::keepLatestRead(const ResultTarget& group, const std::tm& when,
                                             const ReadOutcome& outcome) {
    const MemberHistory history(appFolder_);
    const LatestReadSave saved =
        ::keepLatestRead(appFolder_, group.groupNumber, group.groupName, when, outcome);
    return latestReadProblem(saved, pathFromUtf8(history.path()));
}

Result<void> RunRecordsOnDisk::writeDetailsWorkbook(const std::filesystem::path& path,
                                                    const MemberDetails& details,
                                                    const std::optional<MembershipSheets>& sheets) {
    return sheets ? ::writeDetailsWorkbook(path, details, *sheets)
                  : ::writeDetailsWorkbook(path, details);
}
