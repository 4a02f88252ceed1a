#include "history/HistoryTexts.h"

#include <optional>

#include "history/HistoryError.h"
#include "history/MembershipChanges.h"
#include "results/WriteProblem.h"

std::string historyReasonText(const Error& error) {
    const std::optional<HistoryError> kind = historyErrorOf(error);
    if (!kind) {
        return error.reason.empty() ? error.code.message() : error.reason;
    }
    switch (*kind) {
        case HistoryError::Locked:
            return "成员历史文件正被另一个程序使用";
        case HistoryError::Full:
            return "磁盘已满";
        case HistoryError::Damaged:
            return "成员历史文件已损坏";
        case HistoryError::Unwritable:
            return "成员历史文件不能写入";
        case HistoryError::Unopenable:
            return "成员历史文件打不开";
        case HistoryError::ReadWrite:
            return "读写成员历史文件时出错（" + error.detail + "）";
        case HistoryError::Newer:
            return "成员历史文件是更新版本的程序写的";
        case HistoryError::NoDriver:
            return "找不到Qt的SQLite驱动（libqt6sql6-sqlite）";
        case HistoryError::NoHistory:
            return "还没有成员历史";
        case HistoryError::UnknownRuns:
            return "成员历史里没有这两次提取";
        case HistoryError::Sqlite:
            break;
    }
    return "SQLite出错（" + error.detail + "）";
}

std::string historyReadProblem(const Error& error) {
    const std::optional<HistoryError> kind = historyErrorOf(error);
    if (kind == HistoryError::NoHistory || kind == HistoryError::UnknownRuns) {
        return historyReasonText(error);
    }
    return "成员历史读不出来：" + historyReasonText(error);
}

std::string historySaveProblem(const HistorySave& save, const std::filesystem::path& store) {
    const std::string notSaved = "成员历史没有保存：";
    if (!save.setAside) {
        return save.error ? notSaved + historyReasonText(*save.error) : std::string();
    }
    const Result<std::string>& setAside = *save.setAside;
    if (!setAside) {
        return notSaved + "成员历史文件已损坏，也无法改名（" +
               writeProblemText(setAside.error(), store.parent_path()) + "）";
    }
    const std::string setAsideNote = "成员历史文件已损坏，已改名为“" + *setAside + "”留存";
    if (save.error) {
        return notSaved + setAsideNote + "；新的成员历史也没能建立：" +
               historyReasonText(*save.error);
    }
    return setAsideNote + "，成员历史从这次提取重新开始。";
}

std::string historyReportLine(const HistoryComparison& comparison) {
    return comparison.base ? changeReportLine(comparison.base->time, comparison.counts)
                           : std::string();
}
