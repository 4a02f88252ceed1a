#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/TempFolder.h"
#include "fakes/FakeBrowser.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeRunRecords.h"
#include "platform/FilePath.h"
#include "results/ResultStore.h"
#include "run/ExtractionRun.h"
#include "run/GroupReader.h"

inline constexpr const char* kTestMemberPage = "https://qun.example/member.html";

// A run with nobody at a window: a scripted page, the group reader that reads the picked group
// off it, records kept in memory and the test clock. What the run gives is recorded as a window
// would show it: its boxes in `shown`, each report read a moment after it came, its progress and
// its log.
class RunTest : public ::testing::Test {
protected:
    struct Shown {
        std::string text;
        std::string caption;
        bool report = false;
    };

    RunTest() {
        clock.asTimePasses = [this] { browser.observeTitles(); };
        // The result folders, which the window makes at start-up.
        for (std::string_view name : startupFolders()) {
            std::filesystem::create_directories(folder.path() / pathFromUtf8(name));
        }
    }

    // A run for the version name, and its group reader; the page shows what the test set.
    void open(const std::string& versionName = "") {
        run.reset();
        reader =
            std::make_unique<GroupReader>(browser, clock, kTestMemberPage, GroupReader::Events{});
        run = std::make_unique<ExtractionRun>(
            reader->picked(),
            ExtractionRun::Setup{versionName, folder.str(), kTestMemberPage, "@qq.com"}, browser,
            clock, records,
            RunNotices{
                .progress = [this](const Progress& p) { progress.push_back(p); },
                .message =
                    [this](const RunMessage& m) {
                        shown.push_back({m.text, m.caption, false});
                    },
                .report =
                    [this](const RunReport& r) {
                        shown.push_back({r.message.text, r.message.caption, true});
                        reports.push_back(r);
                        readReport_->setEnabled(true);
                    },
                .log = [this](const std::string& line) { log.push_back(line); },
                .rolesChanged = [this](const GroupRoles& roles) { rolesTold.push_back(roles); },
            });
        // The page's events, as the window wires them.
        browser.onDocumentComplete = [this](const std::string& url) { reader->pageCompleted(url); };
        browser.onGroupTitles = [this](const GroupTitles& titles) { reader->titlesTold(titles); };
        // A new reader is a new program's, whose page tells its titles afresh.
        browser.newDocument();
        browser.onServiceAnswer = [this](const ServiceAnswer& answer) {
            run->serviceAnswered(answer);
        };
        browser.onPageGone = [this] { run->pageGone(); };
    }

    // The page of group `number`, "测试群", with `count` members.
    void showGroup(const std::string& number = "123456", const std::string& count = "35") {
        browser.showGroupPage(std::string(kTestMemberPage) + "#gid=" + number,
                              "测试群(" + number + ")", "群成员人数: " + count + "/500");
    }

    // The next case of a loop of cases: no result files, a page of its own, nothing shown.
    void startAfresh() {
        run.reset();
        reader.reset();
        for (std::string_view name : startupFolders()) {
            std::filesystem::remove_all(folder.path() / pathFromUtf8(name));
            std::filesystem::create_directories(folder.path() / pathFromUtf8(name));
        }
        browser = FakeBrowser();
        shown.clear();
        reports.clear();
        progress.clear();
        log.clear();
    }

    TempFolder folder;  // the application folder
    FakeBrowser browser;
    FakeClock clock;
    FakeRunRecords records;
    std::unique_ptr<GroupReader> reader;
    std::unique_ptr<ExtractionRun> run;
    std::vector<Shown> shown;
    std::vector<RunReport> reports;
    std::vector<Progress> progress;
    std::vector<std::string> log;
    std::vector<GroupRoles> rolesTold;

private:
    // The user reads a report a moment after it opens.
    std::unique_ptr<Timer> readReport_ = clock.createTimer(1, false, [this] {
        readReport_->setEnabled(false);
        if (run) {
            run->reportClosed();
        }
    });
};
