#pragma once

#include <string>

#include "history/RunRecords.h"

// The program's own records of a run: the membership history and the latest reads in the
// application folder's SQLite store, and the details workbook as an .xlsx file.
class RunRecordsOnDisk : public RunRecords {
public:
    explicit RunRecordsOnDisk(std::string appFolder) : appFolder_(std::move(appFolder)) {}

    Kept keepInHistory(const ResultTarget& group, const std::tm& when,
                       const MemberSnapshot& members) override;
    std::string keepLatestRead(const ResultTarget& group, const std::tm& when,
                               const ReadOutcome& outcome) override;
    Result<void> writeDetailsWorkbook(const std::filesystem::path& path,
                                      const MemberDetails& details,
                                      const std::optional<MembershipSheets>& sheets) override;

private:
    std::string appFolder_;
};
