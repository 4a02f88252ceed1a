#include "app/RunRecordsOnDisk.h"

#include "extract/DetailsWorkbook.h"
#include "extract/MemberHistory.h"
#include "extract/WriteProblem.h"

// A history that cannot be written is named in the report and leaves the files as they are.
RunRecords::Kept RunRecordsOnDisk::keepInHistory(const ResultTarget& group, const std::tm& when,
                                                 const MemberSnapshot& members) {
    MemberHistory history(appFolder_);
    const HistorySave saved =
        history.saveRun(group.groupNumber, group.groupName, when, members);
    Kept kept;
    if (!saved.comparison.reportLine.empty()) {
        kept.reportLines.push_back(saved.comparison.reportLine);
    }
    if (!saved.problem.empty()) {
        kept.reportLines.push_back(saved.problem);
    }
    if (saved.comparison.base) {
        kept.changes = saved.comparison.changes;
    }
    return kept;
}

std::string RunRecordsOnDisk::writeDetailsWorkbook(const std::filesystem::path& path,
                                                   const MemberDetails& details,
                                                   const std::optional<MembershipSheets>& sheets) {
    const Result<void> written =
        sheets ? ::writeDetailsWorkbook(path, details, *sheets) : ::writeDetailsWorkbook(path, details);
    return writeProblemText(written, path.parent_path());
}
