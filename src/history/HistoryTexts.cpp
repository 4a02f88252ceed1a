#include "history/HistoryTexts.h"

#include <optional>

#include "history/HistoryError.h"
#include "history/MembershipChanges.h"
#include "platform/FilePath.h"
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
        case HistoryError::NoSuchRun:
            return "成员历史里没有这次提取";
        case HistoryError::NotSetAside:
            // The rename's error is told as any other write's, of the store's folder.
            return "成员历史文件已损坏，也无法改名（" +
                   (error.cause
                        ? writeProblemText(*error.cause, pathFromUtf8(error.detail).parent_path())
                        : std::string()) +
                   "）";
        case HistoryError::NotRestarted:
            return "成员历史文件已损坏，已改名为“" + error.detail +
                   "”留存；新的成员历史也没能建立：" +
                   (error.cause ? historyReasonText(*error.cause) : std::string());
        case HistoryError::Sqlite:
            break;
    }
    return "SQLite出错（" + error.detail + "）";
}

std::string historyReadProblem(const Error& error) {
    const std::optional<HistoryError> kind = historyErrorOf(error);
    if (kind == HistoryError::NoHistory || kind == HistoryError::UnknownRuns ||
        kind == HistoryError::NoSuchRun) {
        return historyReasonText(error);
    }
    return "成员历史读不出来：" + historyReasonText(error);
}

std::string historySaveProblem(const Result<SavedRun>& saved) {
    if (!saved) {
        return "成员历史没有保存：" + historyReasonText(saved.error());
    }
    if (saved->setAsideAs) {
        return "成员历史文件已损坏，已改名为“" + *saved->setAsideAs +
               "”留存，成员历史从这次提取重新开始。";
    }
    return {};
}

std::string historyReportLine(const HistoryComparison& comparison) {
    return comparison.base ? changeReportLine(comparison.base->time, comparison.counts)
                           : std::string();
}
