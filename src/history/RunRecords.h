#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "history/HistorySheets.h"
#include "history/LatestRead.h"
#include "history/MembershipChanges.h"
#include "platform/Result.h"
#include "results/DetailsWorkbook.h"
#include "results/MemberDetails.h"
#include "results/ResultWriter.h"

// What a complete run keeps beyond its lists: its members in the group's membership history, and
// the details workbook; and what came of every read, complete or not, apart from the runs. The
// program keeps the history in SQLite and writes the workbook as .xlsx; the run only asks, so that
// it builds and is tested where neither library is.
class RunRecords {
public:
    // What the history made of a run.
    struct Kept {
        // Lines for the run's report: who joined, left or changed, and why the history could not
        // be written, if so.
        std::vector<std::string> reportLines;
        // The changes since the group's previous complete run; nothing on its first run.
        std::optional<std::vector<MemberChange>> changes;
        // The run went into the history.
        bool saved = false;
    };

    virtual ~RunRecords() = default;

    // Keeps a complete run of the group, taken at local time `when`.
    virtual Kept keepInHistory(const ResultTarget& group, const std::tm& when,
                               const MemberSnapshot& members) = 0;
    // Keeps what came of a read of the group that ended at local time `when`, in place of the
    // group's read before, apart from its runs: no read becomes a run but by keepInHistory().
    // Best effort: a line for the run's report when it could not be kept, empty when it was.
    virtual std::string keepLatestRead(const ResultTarget& group, const std::tm& when,
                                       const ReadOutcome& outcome) = 0;
    // Writes the details workbook at `path`. Called on a thread of its own while the run goes on.
    virtual Result<void> writeDetailsWorkbook(const std::filesystem::path& path,
                                              const MemberDetails& details,
                                              const std::optional<MembershipSheets>& sheets) = 0;
};
