#pragma once

#include <string>

#include "history/MemberHistory.h"
#include "platform/Result.h"

// What the user reads of the membership history, in Chinese, made from what the history
// reports.

// Why the history could not be read or written: "磁盘已满", "成员历史文件已损坏" and the like.
std::string historyReasonText(const Error& error);

// Why the history window shows nothing: "成员历史读不出来：…", or where there is nothing to
// read, "还没有成员历史" and "成员历史里没有这两次提取".
std::string historyReadProblem(const Error& error);

// The run's report on saving the run: "成员历史没有保存：…" when it was not saved, or what
// became of a damaged store when the run went into a new one; empty when all went well.
std::string historySaveProblem(const Result<SavedRun>& saved);

// The run's report on the changes since the group's previous run, "与上次（YYYY-MM-DD HH:MM）
// 相比：新加入N人，退出M人，群名片或昵称改变K人。", with "，管理员变动K人" before the full stop
// when roles changed; empty for a group's first run.
std::string historyReportLine(const HistoryComparison& comparison);
