#include "history/HistoryTexts.h"

#include <gtest/gtest.h>

#include <system_error>
#include <utility>

#include "history/HistoryError.h"

namespace {

const std::string kStore = "/home/用户/Orvanta/成员历史.sqlite";

Result<SavedRun> saved() {
    return SavedRun();
}

Result<SavedRun> notSaved(Error error) {
    return error;
}

Result<SavedRun> savedInANewStore(std::string setAsideAs) {
    SavedRun saved;
    saved.setAsideAs = std::move(setAsideAs);
    return saved;
}

Result<SavedRun> setAsideButNotSaved(std::string setAsideAs, Error error) {
    return Error(HistoryError::NotRestarted, std::move(setAsideAs), std::move(error));
}

Result<SavedRun> notSetAside(std::error_code renameError) {
    return Error(HistoryError::NotSetAside, kStore, Error(renameError));
}

}  // namespace

TEST(HistoryTexts, WhatTheReportSaysOfTheRunsSave) {
    const struct {
        const char* what;
        Result<SavedRun> save;
        std::string text;
    } cases[] = {
        {"saved", saved(), ""},
        {"locked", notSaved(Error(HistoryError::Locked)),
         "成员历史没有保存：成员历史文件正被另一个程序使用"},
        {"full", notSaved(Error(HistoryError::Full)), "成员历史没有保存：磁盘已满"},
        {"damaged", notSaved(Error(HistoryError::Damaged)), "成员历史没有保存：成员历史文件已损坏"},
        {"unwritable", notSaved(Error(HistoryError::Unwritable)),
         "成员历史没有保存：成员历史文件不能写入"},
        {"unopenable", notSaved(Error(HistoryError::Unopenable)),
         "成员历史没有保存：成员历史文件打不开"},
        {"a read or write error", notSaved(Error(HistoryError::ReadWrite, "disk I/O error")),
         "成员历史没有保存：读写成员历史文件时出错（disk I/O error）"},
        {"newer", notSaved(Error(HistoryError::Newer)),
         "成员历史没有保存：成员历史文件是更新版本的程序写的"},
        {"no driver", notSaved(Error(HistoryError::NoDriver)),
         "成员历史没有保存：找不到Qt的SQLite驱动（libqt6sql6-sqlite）"},
        {"another SQLite error", notSaved(Error(HistoryError::Sqlite, "no run was added")),
         "成员历史没有保存：SQLite出错（no run was added）"},
        {"damaged, set aside and started anew",
         savedInANewStore("成员历史.sqlite.损坏-20240304-1200"),
         "成员历史文件已损坏，已改名为“成员历史.sqlite.损坏-20240304-1200”留存，"
         "成员历史从这次提取重新开始。"},
        {"damaged, set aside, and the new store locked",
         setAsideButNotSaved("成员历史.sqlite.损坏-20240304-1200-2", Error(HistoryError::Locked)),
         "成员历史没有保存：成员历史文件已损坏，已改名为“成员历史.sqlite.损坏-20240304-1200-2”"
         "留存；新的成员历史也没能建立：成员历史文件正被另一个程序使用"},
        // The rename's error is told as any other write's, of the store's folder.
        {"damaged and every name beside it taken",
         notSetAside(std::make_error_code(std::errc::file_exists)),
         "成员历史没有保存：成员历史文件已损坏，也无法改名（" +
             std::make_error_code(std::errc::file_exists).message() + "）"},
        {"damaged in a folder that may not be written",
         notSetAside(std::make_error_code(std::errc::permission_denied)),
         "成员历史没有保存：成员历史文件已损坏，也无法改名（没有写入文件夹“Orvanta”的权限）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(historySaveProblem(c.save), c.text);
    }
}

TEST(HistoryTexts, WhatTheHistoryWindowSaysWhenItCannotRead) {
    const struct {
        Error error;
        std::string text;
    } cases[] = {
        {Error(HistoryError::Damaged), "成员历史读不出来：成员历史文件已损坏"},
        {Error(HistoryError::Full), "成员历史读不出来：磁盘已满"},
        {Error(HistoryError::Newer), "成员历史读不出来：成员历史文件是更新版本的程序写的"},
        {Error(HistoryError::Sqlite, "database schema has changed"),
         "成员历史读不出来：SQLite出错（database schema has changed）"},
        {Error(HistoryError::NoHistory), "还没有成员历史"},
        {Error(HistoryError::UnknownRuns), "成员历史里没有这两次提取"},
        {Error(HistoryError::NoSuchRun), "成员历史里没有这次提取"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(historyReadProblem(c.error), c.text);
    }
}

TEST(HistoryTexts, TheReportLineComparesWithThePreviousRunOnly) {
    HistoryComparison comparison;
    comparison.counts = {1, 0, 2};
    EXPECT_EQ(historyReportLine(comparison), "");
    comparison.base = HistoryRun{7, "318420917", "读书会", "2024-03-01 12:00:59", 40};
    EXPECT_EQ(historyReportLine(comparison),
              "与上次（2024-03-01 12:00）相比：新加入1人，退出0人，群名片或昵称改变2人。");
}
