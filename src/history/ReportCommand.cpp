#include "history/ReportCommand.h"

#include <filesystem>

#include "history/GroupOverview.h"
#include "history/HistoryError.h"
#include "history/HistoryTexts.h"
#include "history/MemberHistory.h"
#include "history/ReportWriting.h"
#include "platform/FilePath.h"
#include "platform/LocalTime.h"
#include "results/ResultStore.h"
#include "results/WriteProblem.h"

int ReportCommand::run(const std::string& appFolder, int days, const Clock& clock,
                       const std::function<void(const std::string&)>& print) {
    const MemberHistory history(appFolder);
    std::error_code ec;
    if (!std::filesystem::exists(pathFromUtf8(history.path()), ec)) {
        print("还没有成员历史：完整提取过群以后才能写成员报告。");
        return kCouldNotStart;
    }
    const std::string now = historyTimeText(localTime(clock.wallTime()));
    const Result<WrittenReport> written =
        writeReportFor(appFolder, {daysBefore(now, days), now}, QuietSettings{});
    if (!written) {
        const std::string folder = joinUnder(appFolder, kDetailsFolder);
        print("成员报告未能写入：" +
              (historyErrorOf(written.error())
                   ? historyReadProblem(written.error())
                   : writeProblemText(written.error(), pathFromUtf8(folder))));
        return kNotWritten;
    }
    print(written->summary);
    print("报告：" + written->path);
    return kWritten;
}
