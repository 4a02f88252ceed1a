#include "history/ReportWriting.h"

#include <filesystem>
#include <system_error>

#include "history/GroupRecords.h"
#include "history/HistoryTexts.h"
#include "history/MemberHistory.h"
#include "platform/CalendarText.h"
#include "platform/FilePath.h"
#include "results/ResultStore.h"
#include "results/WriteProblem.h"

std::string historyTimeText(const std::tm& when) {
    return secondsText(when);
}

Result<WrittenReport> writeReportFor(const std::string& appFolder, const ReportSpan& span,
                                     const QuietSettings& quiet) {
    const MemberHistory history(appFolder);
    const Result<std::vector<GroupChanges>> groups = readGroupChanges(history, span.from, span.to);
    if (!groups) {
        return groups.error();
    }
    const MemberReport report = memberReport(*groups, span, quiet);
    WrittenReport written;
    written.path = detailsFilePath(appFolder, memberReportFileName(span));
    const std::filesystem::path file = fileWithItsFolder(written.path);
    if (const Result<void> saved = writeMemberReport(file, report); !saved) {
        return saved.error();
    }
    written.summary = memberReportSummary(report);
    return written;
}

std::string writeScheduledReport(const std::string& appFolder, const ReportSchedule& schedule,
                                 const std::tm& now) {
    const std::filesystem::path folder = pathFromUtf8(appFolder);
    const std::optional<ReportSpan> span =
        dueReport(schedule, lastScheduledReportEnd(folder), historyTimeText(now));
    if (!span) {
        return {};
    }
    const Result<WrittenReport> written = writeReportFor(appFolder, *span, QuietSettings{});
    if (!written) {
        return "成员报告未能写入：" +
               (historyErrorOf(written.error())
                    ? historyReadProblem(written.error())
                    : writeProblemText(written.error(),
                                       pathFromUtf8(joinUnder(appFolder, kDetailsFolder))));
    }
    std::string line = written->summary + "报告：" + written->path;
    if (!noteScheduledReport(folder, *span, memberReportFileName(*span))) {
        line += "（报告记录未能写入，下一轮可能再写一次。）";
    }
    return line;
}
