#pragma once

#include <ctime>
#include <string>

#include "history/MemberReport.h"
#include "history/QuietMembers.h"
#include "platform/Result.h"

// A report written to the details folder.
struct WrittenReport {
    std::string path;     // UTF-8
    std::string summary;  // memberReportSummary()
};

// "YYYY-MM-DD HH:MM:SS" of a local time, as the history keeps runs' times.
std::string historyTimeText(const std::tm& when);

// Reads every group's history in the application folder and writes the report of the span as
// "成员报告 <从>–<到>.xlsx" in its details folder. The error is a HistoryError where the store
// could not be read, else why the workbook could not be written.
Result<WrittenReport> writeReportFor(const std::string& appFolder, const ReportSpan& span,
                                     const QuietSettings& quiet);

// After a scheduled round: writes the report the schedule has due at `now` (local time), and
// notes it in the application folder's report log so that the same week or days are not
// reported twice. Empty when none was due, else the line for the round's summary: where the
// report went, or why it could not be written.
std::string writeScheduledReport(const std::string& appFolder, const ReportSchedule& schedule,
                                 const std::tm& now);
