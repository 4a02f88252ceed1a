#pragma once

#include <ctime>
#include <string>

#include "extract/QuietMembers.h"
#include "history/MemberReport.h"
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
