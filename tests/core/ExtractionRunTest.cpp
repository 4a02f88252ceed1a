// A run as one owner sees it: its stages, the page wait that follows the page's own loading, and
// the runs that end short of the group: a page that stopped loading, a renderer that ended, a
// switch of group, and files that could not be written.
#include <filesystem>
#include <memory>

#include "core/RunFixture.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "results/ResultStore.h"
#include "results/WriteProblem.h"
#include "run/ExtractionRun.h"
#include "run/RunRules.h"

namespace fs = std::filesystem;

namespace {

using Stage = ExtractionRun::Stage;

// The outcome of the run's latest read as the records kept it; a Complete one when none was kept.
ReadOutcome lastRead(const FakeRunRecords& records) {
    EXPECT_FALSE(records.reads.empty());
    return records.reads.empty() ? ReadOutcome{} : records.reads.back().outcome;
}

ReadOutcome read(ReadOutcome::Kind kind) {
    ReadOutcome outcome;
    outcome.kind = kind;
    return outcome;
}

MemberRows numberedRows(int count) {
    MemberRows rows;
    for (int i = 1; i <= count; ++i) {
        rows.push_back({"名" + std::to_string(i), "", std::to_string(10000 + i)});
    }
    return rows;
}

}  // namespace

class ExtractionRunTest : public RunTest {
protected:
    // Group 123456 with `members` members, of which the page holds `perLoad` at first and
    // `perLoad` more each time a scroll reaches its bottom, `delayMs` after the scroll and one
    // load at a time, as the member page does.
    void openGroup(int members, int perLoad, int delayMs) {
        watcher_.reset();  // what watched an earlier run may refer to what has gone with it
        open();
        showGroup("123456", std::to_string(members));
        browser.memberRows = numberedRows(members);
        members_ = members;
        perLoad_ = perLoad;
        browser.loadedRows = std::min(perLoad, members);
        loader_ = clock.createTimer(delayMs, false, [this] {
            loader_->setEnabled(false);
            const int before = *browser.loadedRows;
            if (refuseAt_ && before >= refuseAt_->first) {
                answerFromService(before, refuseAt_->second, 0);
                return;
            }
            browser.loadedRows =
                std::min({*browser.loadedRows + perLoad_, rowsWhenStopped_, members_});
            answerFromService(before, 0, *browser.loadedRows - before);
        });
        browser.onScroll = [this](int) {
            rowsAtScrolls.push_back(*browser.loadedRows);
            scrollTimes.push_back(clock.now());
            if (!loader_->enabled() && *browser.loadedRows < members_) {
                loader_->setEnabled(true);
                askTheService(*browser.loadedRows);
            }
        };
        clock.advance(100);
    }
    void stopLoadingAt(int rows) { rowsWhenStopped_ = rows; }
    // The page's answer observer reports the service's answers: the first load's at once, each
    // later one as its rows come in.
    void hearTheService(std::optional<int> count = std::nullopt) {
        answering_ = true;
        answeredCount_ = count.value_or(members_);
        if (refuseAt_ && refuseAt_->first == 0) {
            answerFromService(0, refuseAt_->second, 0);
        } else {
            answerFromService(0, 0, *browser.loadedRows);
        }
    }
    // The observer hears the page's requests but none of their answers, as an observer that
    // cannot read how the page reads them.
    void hearOnlyTheRequests() {
        answering_ = true;
        requestsOnly_ = true;
        answerFromService(0, 0, 0);
    }
    // From this many rows on, the service answers with this error code.
    void refuseFrom(int rows, int errorCode) { refuseAt_ = {rows, errorCode}; }
    // Each answer states its members, numbered as the rows are: the first the owner, the second
    // an admin; `change` may alter what an answer beginning at `first` states.
    void stateTheMembers(
        std::function<void(int first, std::vector<MemberFacts>&)> change = nullptr) {
        stating_ = true;
        changeStated_ = std::move(change);
    }
    // Runs `look` every millisecond of the run, as a timer of the window would.
    void watch(std::function<void()> look) {
        watcher_ = clock.createTimer(1, true, std::move(look));
    }

    void startAndWaitForTheReport() {
        run->startCommand();
        ASSERT_TRUE(clock.advanceUntil([&] { return !shown.empty(); }, 300'000));
    }

    fs::path addressFile(const std::string& group = "测试群群(123456)") const {
        return folder.path() / pathFromUtf8(kEmailFolder) / pathFromUtf8(group + "成员QQ邮箱.txt");
    }

    std::vector<int> rowsAtScrolls;
    std::vector<std::int64_t> scrollTimes;

private:
    // The observer hears the page's request as it is sent, before its answer.
    void askTheService(int first) {
        if (!answering_ || requestsOnly_) {
            return;
        }
        ServiceAnswer request;
        request.group = "123456";
        request.first = first;
        request.last = first + perLoad_ - 1;
        request.answered = false;
        browser.serviceAnswers(request);
    }
    void answerFromService(int first, int errorCode, int returned) {
        if (!answering_) {
            return;
        }
        ServiceAnswer answer;
        answer.group = "123456";
        answer.first = first;
        answer.last = first + perLoad_ - 1;
        if (requestsOnly_) {
            answer.answered = false;
            browser.serviceAnswers(answer);
            return;
        }
        answer.errorCode = errorCode;
        if (errorCode == 0) {
            answer.count = answeredCount_;
            answer.returned = returned;
            if (stating_) {
                answer.members.emplace();
                for (int i = first; i < first + returned; ++i) {
                    MemberFacts member;
                    member.number = std::to_string(10000 + i + 1);
                    member.role = i == 0   ? MemberRole::Owner
                                  : i == 1 ? MemberRole::Admin
                                           : MemberRole::Member;
                    answer.members->push_back(std::move(member));
                }
                if (changeStated_) {
                    changeStated_(first, *answer.members);
                }
            }
        }
        browser.serviceAnswers(answer);
    }

    bool answering_ = false;
    bool requestsOnly_ = false;
    bool stating_ = false;
    std::function<void(int, std::vector<MemberFacts>&)> changeStated_;
    int answeredCount_ = 0;
    std::optional<std::pair<int, int>> refuseAt_;
    int members_ = 0;
    int perLoad_ = 0;
    int rowsWhenStopped_ = 1'000'000;
    std::unique_ptr<Timer> loader_;
    std::unique_ptr<Timer> watcher_;
};

TEST_F(ExtractionRunTest, ScrollsAgainAsSoonAsTheRowsOfTheLastScrollHaveArrived) {
    openGroup(100, 21, 150);
    startAndWaitForTheReport();
    EXPECT_EQ(shown[0].text, completionReport(folder.str(), "100"));

    // Every scroll before the scroller's first tick came once a load had brought its rows.
    std::vector<int> beforeTheTick;
    for (std::size_t i = 0; i < scrollTimes.size(); ++i) {
        if (scrollTimes[i] < scrollTimes.front() + 2001) {
            beforeTheTick.push_back(rowsAtScrolls[i]);
        }
    }
    EXPECT_EQ(beforeTheTick, (std::vector<int>{21, 42, 63, 84, 100}));
    // Done once the page was complete, before the scroller's first tick, not after 100 / 10 + 1
    // ticks.
    EXPECT_EQ(run->scrollerTicks(), 0);
    EXPECT_LT(clock.now() - scrollTimes.front(), 2001);
}

TEST_F(ExtractionRunTest, ALoadThatBringsNothingLeavesTheNextScrollToTheTick) {
    openGroup(100, 21, 150);
    stopLoadingAt(42);  // the service stops answering, as when a login expires
    startAndWaitForTheReport();

    // Two loads at the page's pace, then one scroll per scroller tick until the step target.
    ASSERT_GE(scrollTimes.size(), 3u);
    EXPECT_EQ(rowsAtScrolls[0], 21);
    EXPECT_EQ(rowsAtScrolls[1], 42);
    for (std::size_t i = 3; i < scrollTimes.size(); ++i) {
        EXPECT_EQ(scrollTimes[i] - scrollTimes[i - 1], 2001) << i;
    }
    EXPECT_EQ(run->scrollerTicks(), 100 / 10 + 1);
}

TEST_F(ExtractionRunTest, APageSlowerThanTheTickIsPacedByThePage) {
    openGroup(60, 21, 3000);
    startAndWaitForTheReport();
    EXPECT_EQ(shown[0].text, completionReport(folder.str(), "60"));
    EXPECT_EQ(readBytes(addressFile()).size(), 60 * std::string("10001@qq.com\r\n").size() + 2);
}

// The page's address names a newly picked group before its title is read again, so the name box
// still holds the group shown before. A start then waits for the title of the new group and
// names the files after it, never after the group before.
TEST_F(ExtractionRunTest, AStartBeforeTheNewTitleIsReadNamesTheFilesAfterTheNewGroup) {
    openGroup(30, 30, 150);
    reader->stop();  // the page reader has not come round yet
    browser.showGroupPage(std::string(kTestMemberPage) + "#gid=777", "旧群(123456)",
                          "群成员人数: 30/500");
    browser.memberRows = numberedRows(30);
    reader->boxesEdited("777", reader->picked().name, "30");
    ASSERT_EQ(reader->picked().name, "测试群");
    run->startCommand();
    clock.advance(5'000);
    EXPECT_EQ(run->stage(), Stage::WaitingForGroupPage);

    browser.titles.groupTit = "新群(777)";
    ASSERT_TRUE(clock.advanceUntil([&] { return !shown.empty(); }, 60'000));
    EXPECT_EQ(shown[0].text, completionReport(folder.str(), "30"));
    EXPECT_TRUE(fs::exists(addressFile("新群群(777)")));
    EXPECT_FALSE(fs::exists(addressFile("测试群群(777)")));
}

// Right after a group is opened the page may show no count until its first answer: the wait asks
// again instead of reading a list that has not loaded yet.
TEST_F(ExtractionRunTest, ACountThatShowsOnlyAfterAMomentIsWaitedFor) {
    openGroup(50, 21, 150);
    const GroupTitles titles = browser.titles;
    const auto body = browser.bodyText;
    browser.titles.groupMemberTit.reset();
    browser.bodyText = "我的群 成员列表";
    const auto countShows = clock.createTimer(1'500, true, [&] {
        browser.titles = titles;
        browser.bodyText = body;
    });
    startAndWaitForTheReport();
    EXPECT_EQ(shown[0].text, completionReport(folder.str(), "50"));
    EXPECT_EQ(readBytes(addressFile()).size(), 50 * std::string("10001@qq.com\r\n").size() + 2);
    EXPECT_GT(browser.scrolls, 0) << "the page was read as it stood, without loading";
}

// A page that never shows a count, and whose list never loads, gives no complete list: the read
// of no member is reported as cut short.
TEST_F(ExtractionRunTest, AReadOfNoMemberIsNeverReportedAsComplete) {
    openGroup(50, 21, 150);
    browser.titles.groupMemberTit.reset();
    browser.bodyText = "我的群 成员列表";
    browser.memberRows = MemberRows{};
    clock.advance(500);
    startAndWaitForTheReport();
    EXPECT_EQ(shown[0].text.rfind("提取未完成！", 0), 0u) << shown[0].text;
}

TEST_F(ExtractionRunTest, StagesFollowOneAnotherInOrder) {
    openGroup(30, 21, 150);
    std::vector<Stage> stages{run->stage()};
    const auto note = [&] {
        if (stages.back() != run->stage()) {
            stages.push_back(run->stage());
        }
    };
    watch(note);
    run->startCommand();
    note();
    ASSERT_TRUE(clock.advanceUntil(
        [&] {
            note();
            return !shown.empty();
        },
        60'000));
    note();
    clock.advance(10);
    note();
    // A read that the page answers at once is over before anything else happens, so Reading is
    // never seen from outside. The report comes as soon as the files are written, and the run is
    // back to Idle once it has been read.
    EXPECT_EQ(stages, (std::vector<Stage>{Stage::Idle, Stage::WaitingForGroupPage, Stage::Loading,
                                          Stage::Reporting, Stage::Idle}));
}

TEST_F(ExtractionRunTest, AReadShortOfTheCountIsReportedAndKeepsTheEarlierFiles) {
    openGroup(50, 50, 150);
    startAndWaitForTheReport();
    const std::string earlier = readBytes(addressFile());
    ASSERT_EQ(shown[0].text, completionReport(folder.str(), "50"));

    // The next run's page stops after 42 of its 100 members.
    shown.clear();
    run.reset();
    openGroup(100, 21, 150);
    stopLoadingAt(42);
    browser.memberRows->resize(42);
    startAndWaitForTheReport();
    EXPECT_EQ(shown[0].text, cutShortReport(folder.str(), 42, 100, true));
    EXPECT_EQ(readBytes(addressFile()), earlier);
    ReadOutcome cutShort = read(ReadOutcome::Kind::CutShort);
    cutShort.membersRead = 42;
    cutShort.membersShown = 100;
    EXPECT_EQ(lastRead(records), cutShort);
    EXPECT_EQ(records.kept.size(), 1u);
}

TEST_F(ExtractionRunTest, AnEndedRendererEndsTheRunAtOnceAndReloadsThePage) {
    for (const Stage stage : {Stage::Loading, Stage::Reading}) {
        SCOPED_TRACE(static_cast<int>(stage));
        startAfresh();
        openGroup(100, 21, 150);
        if (stage == Stage::Reading) {
            browser.loadedRows = 100;
        }
        writeBytes(addressFile(), "earlier\r\n");
        bool ended = false;
        watch([&] {
            if (!ended && run->stage() == stage) {
                ended = true;
                browser.endRenderer();
            }
        });
        if (stage == Stage::Reading) {
            // The page is complete at once; the read then stays in flight.
            browser.onRowRead = [&] { browser.answering = FakeBrowser::Answering::Held; };
        }
        const auto started = clock.now();
        startAndWaitForTheReport();

        ASSERT_TRUE(ended);
        EXPECT_LT(clock.now() - started, 5'000);  // no ten-second limit waited out
        EXPECT_TRUE(shown[0].text.starts_with("提取未完成！")) << shown[0].text;
        EXPECT_EQ(readBytes(addressFile()), "earlier\r\n");
        EXPECT_NE(
            std::find(browser.navigations.begin(), browser.navigations.end(), kTestMemberPage),
            browser.navigations.end());
    }
}

TEST_F(ExtractionRunTest, AnotherGroupPickedDuringTheWaitEndsTheRunWithoutFiles) {
    openGroup(100, 21, 150);
    browser.onScroll = [&](int scroll) {
        if (scroll == 2) {
            showGroup("777777", "9");
        }
    };
    run->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return !shown.empty(); }, 60'000));
    EXPECT_EQ(shown[0].text, groupSwitchedMessage());
    EXPECT_EQ(browser.rowReads, 0);
    clock.advance(10);  // the message has been read
    EXPECT_EQ(run->progress().statusText(), "准备提取 0 %");
    EXPECT_EQ(run->stage(), Stage::Idle);
    EXPECT_FALSE(fs::exists(addressFile()));
    ReadOutcome stopped = read(ReadOutcome::Kind::Stopped);
    stopped.stop = ReadOutcome::Stop::GroupSwitched;
    EXPECT_EQ(lastRead(records), stopped);
    EXPECT_EQ(records.reads.back().group.groupNumber, "123456");
}

// The window closes while the run loads the page: the read is kept as stopped, with no report.
TEST_F(ExtractionRunTest, AReadStoppedByClosingTheWindowIsKeptAsStopped) {
    openGroup(100, 21, 150);
    run->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return run->stage() == Stage::Loading; }, 10'000));
    run->windowClosed();
    EXPECT_TRUE(reports.empty());
    ReadOutcome stopped = read(ReadOutcome::Kind::Stopped);
    stopped.stop = ReadOutcome::Stop::WindowClosed;
    EXPECT_EQ(lastRead(records), stopped);
    EXPECT_EQ(records.reads.size(), 1u);
    EXPECT_TRUE(records.kept.empty());
}

// What came of a read that did not work, and could not be kept, is named in the run's report. A
// complete run's is not, as the run itself is in the history, nor is that of a run the history
// could not take, which the report names already. All are in the log.
TEST_F(ExtractionRunTest, AReadThatCouldNotBeKeptIsNamedInTheReportOfARunThatDidNotWork) {
    const std::string problem = "成员历史没有记下这次提取：磁盘已满";
    const std::string notSaved = "成员历史没有保存：磁盘已满";
    const struct {
        const char* what;
        bool refused;
        bool historySaved;
        ReadOutcome::Kind kept;
        bool named;
    } cases[] = {
        {"refused", true, true, ReadOutcome::Kind::Refused, true},
        {"complete", false, true, ReadOutcome::Kind::Complete, false},
        {"the history could not take the run", false, false, ReadOutcome::Kind::NotWritten, false},
    };
    records.readProblem = problem;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        records.reads.clear();
        records.historySaved = c.historySaved;
        records.historyLines =
            c.historySaved ? std::vector<std::string>{} : std::vector<std::string>{notSaved};
        openGroup(30, 21, 150);
        if (c.refused) {
            browser.serviceAnswersFirstMembers("123456", 7, 0, 0);
        } else {
            hearTheService();
        }
        startAndWaitForTheReport();
        ASSERT_EQ(reports.size(), 1u);
        const std::string& text = reports[0].message.text;
        EXPECT_EQ(text.ends_with("\r" + problem), c.named) << text;
        EXPECT_EQ(text.find(notSaved) != std::string::npos, !c.historySaved) << text;
        EXPECT_NE(std::find(log.begin(), log.end(), problem), log.end());
        EXPECT_EQ(lastRead(records).kind, c.kept);
        EXPECT_EQ(lastRead(records).filesFailed, 0);
    }
}

TEST_F(ExtractionRunTest, AFileThatCannotBeWrittenIsNamedInTheReport) {
    openGroup(21, 21, 150);
    // A folder where the number file belongs keeps it from being written.
    const fs::path numberFile =
        folder.path() / pathFromUtf8(kNumberFolder) / pathFromUtf8("测试群群(123456)成员QQ号.txt");
    fs::create_directories(numberFile);
    startAndWaitForTheReport();
    EXPECT_EQ(shown[0].text, completionReport(folder.str(), "21") + "\r未能写入文件：" +
                                 utf8FromPath(numberFile) + "（同名的文件夹占着它的位置）。");
    // Its members are not a run of the history.
    EXPECT_TRUE(records.kept.empty());
    ReadOutcome notWritten = read(ReadOutcome::Kind::NotWritten);
    notWritten.membersRead = 21;
    notWritten.membersShown = 21;
    notWritten.filesFailed = 1;
    EXPECT_EQ(lastRead(records), notWritten);
}

TEST_F(ExtractionRunTest, AWorkbookThatCannotBeWrittenIsNamedInTheReportAndNotAmongItsFiles) {
    records.workbookError = Error(std::make_error_code(std::errc::no_space_on_device));
    openGroup(21, 21, 150);
    startAndWaitForTheReport();
    ASSERT_EQ(records.workbooks.size(), 1u);
    const fs::path workbook = records.workbooks[0].path;
    EXPECT_EQ(shown[0].text,
              completionReport(folder.str(), "21") + "\r成员详情工作簿(Excel)未能写入：" +
                  writeProblemText(*records.workbookError, workbook.parent_path()) + "。");
    ASSERT_EQ(reports.size(), 1u);
    for (const std::string& file : reports[0].filesWritten) {
        EXPECT_NE(pathFromUtf8(file), workbook) << file;
    }
}

// The page still shows the count of the group shown before; the group's own answers hold its
// count, and the run waits for every member they announce.
TEST_F(ExtractionRunTest, TheGroupsOwnAnswersGiveItsCountWhateverThePageShows) {
    openGroup(100, 21, 150);
    browser.titles.groupMemberTit = "群成员人数: 9/500";
    browser.bodyText = "我的群 群成员人数: 9/500 成员列表";
    hearTheService();
    clock.advance(200);
    startAndWaitForTheReport();
    EXPECT_EQ(shown[0].text.rfind("提取完毕！", 0), 0u) << shown[0].text;
    EXPECT_EQ(readBytes(addressFile()).size(), 100 * std::string("10001@qq.com\r\n").size() + 2);
    EXPECT_EQ(browser.bodyTextReads, 0) << "the page's text was asked for the count";
}

// A refusal ends the run as soon as it is heard, not when the scroller gives up, and says why.
TEST_F(ExtractionRunTest, ARefusalPartOfTheWayEndsTheRunAtOnceWithTheReasonAndBothNumbers) {
    const struct {
        int errorCode;
        const char* reason;
        ReadOutcome::Refusal kept;
    } cases[] = {
        {1, "登录已过期，请在页面上重新登录后再提取。", ReadOutcome::Refusal::LoginLost},
        {12, "服务器拒绝了读取（ec=12）", ReadOutcome::Refusal::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorCode);
        startAfresh();
        openGroup(100, 21, 150);
        hearTheService();
        refuseFrom(42, c.errorCode);
        browser.onRowRead = [this] { browser.memberRows->resize(*browser.loadedRows); };
        startAndWaitForTheReport();
        const std::string report = shown[0].text;
        EXPECT_EQ(
            report.rfind(
                std::string(c.reason) + "\r" + cutShortReport(folder.str(), 42, 100, false), 0),
            0u)
            << report;
        // Two loads of 150 ms and the refused third: no tick of the scroller came first.
        EXPECT_EQ(run->scrollerTicks(), 0);
        ReadOutcome refused = read(ReadOutcome::Kind::Refused);
        refused.refusal = c.kept;
        refused.errorCode = c.kept == ReadOutcome::Refusal::Other ? c.errorCode : 0;
        refused.membersRead = 42;
        refused.membersShown = 100;
        EXPECT_EQ(lastRead(records), refused);
    }
}

// A refusal of the first load writes nothing, and the group's earlier files stay.
TEST_F(ExtractionRunTest, AGroupRefusedFromItsFirstMemberGetsNoFiles) {
    openGroup(50, 21, 150);
    refuseFrom(0, 7);
    browser.loadedRows = 0;
    browser.memberRows = MemberRows{};
    hearTheService();
    startAndWaitForTheReport();
    EXPECT_EQ(shown[0].text,
              "“测试群”（123456）：只有群主和管理员能查看本群成员，本账号不能提取这个群。\r"
              "没有写入任何文件。");
    EXPECT_FALSE(fs::exists(addressFile()));
}

// The answers brought 100 members, the table holds 99: the run is not taken as complete.
TEST_F(ExtractionRunTest, ATableThatDisagreesWithTheAnswersIsReportedAsShort) {
    openGroup(100, 21, 150);
    hearTheService();
    browser.onRowRead = [this] { browser.memberRows->pop_back(); };
    startAndWaitForTheReport();
    const std::string report = shown[0].text;
    EXPECT_EQ(report.rfind(answersDisagreeMessage(99, 100) + "\r提取未完成！", 0), 0u) << report;
}

// Where the answers state their members, the table must hold exactly those members, matched by
// number, or the run is short and says by how many they differ; the counts alone may agree where
// the members do not. A member stated twice, as where the page asked for the same members again,
// is no disagreement.
TEST_F(ExtractionRunTest, TheTableAndTheMembersTheAnswersStatedAgreeByNumberOrTheRunIsShort) {
    using Stated = std::function<void(int, std::vector<MemberFacts>&)>;
    const struct {
        const char* what;
        Stated stated;
        std::function<void(MemberRows&)> read;
        std::string reason;  // empty for a complete run
    } cases[] = {
        {"the same members", nullptr, nullptr, ""},
        {"a member stated twice",
         [](int first, std::vector<MemberFacts>& members) {
             if (first == 21) {
                 members.push_back(members.front());
             }
         },
         nullptr, ""},
        {"a row no answer stated", nullptr,
         [](MemberRows& rows) {
             rows.push_back({"外人", "", "99999"});
         },
         membersDisagreeMessage(1, 0)},
        {"a member stated that the table lacks", nullptr, [](MemberRows& rows) { rows.pop_back(); },
         membersDisagreeMessage(0, 1)},
        {"as many rows as stated, one of them another member",
         [](int first, std::vector<MemberFacts>& members) {
             if (first == 0) {
                 members[5].number = "88888";
             }
         },
         nullptr, membersDisagreeMessage(1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        openGroup(60, 21, 150);
        stateTheMembers(c.stated);
        hearTheService();
        browser.onRowRead = [this, &c] {
            if (c.read) {
                c.read(*browser.memberRows);
            }
        };
        ASSERT_NO_FATAL_FAILURE(startAndWaitForTheReport());
        const std::string report = shown[0].text;
        if (c.reason.empty()) {
            EXPECT_EQ(report, completionReport(folder.str(), "60"));
            ASSERT_EQ(records.kept.size(), 1u);
            const MemberSnapshot& kept = records.kept[0].members;
            ASSERT_EQ(kept.size(), 60u);
            // The history keeps the roles the answers stated.
            EXPECT_EQ(kept[0].role, "群主");
            EXPECT_EQ(kept[1].role, "管理员");
            EXPECT_EQ(kept[2].role, "成员");
        } else {
            EXPECT_EQ(report.rfind(c.reason + "\r提取未完成！", 0), 0u) << report;
            EXPECT_TRUE(records.kept.empty());
        }
        records.kept.clear();
    }
}

// Requests heard and answers never: silence is no answer. The run names no count "the server
// sent", goes by the page's own texts as for a page that never asks, says so in the log, and
// gets every member.
TEST_F(ExtractionRunTest, RequestsHeardWithoutTheirAnswersLeaveTheRunToThePagesTexts) {
    openGroup(47, 21, 150);
    hearOnlyTheRequests();
    startAndWaitForTheReport();
    const std::string report = shown[0].text;
    EXPECT_EQ(report, completionReport(folder.str(), "47"));
    EXPECT_EQ(report.find("服务器为本群送来了"), std::string::npos) << report;
    EXPECT_EQ(readBytes(addressFile()).size(), 47 * std::string("10001@qq.com\r\n").size() + 2);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("123456"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("no answer was heard"), std::string::npos) << log[0];
}

// A service that takes eight seconds for each answer, longer than the scroller's step target allows
// a small group: the wait goes on while the page's request is on its way, and gets every member.
TEST_F(ExtractionRunTest, SlowAnswersAreWaitedForWhileTheRequestIsOnItsWay) {
    openGroup(60, 21, 8000);
    hearTheService();
    startAndWaitForTheReport();
    EXPECT_EQ(shown[0].text, completionReport(folder.str(), "60"));
    EXPECT_GE(run->scrollerTicks(), scrollStepTarget(60));
}

// A page whose renderer ends before any answer was heard is reported with the count the page
// showed, not with none.
TEST_F(ExtractionRunTest, ARendererGoneBeforeAnyAnswerIsReportedWithThePagesCount) {
    openGroup(47, 21, 150);
    hearOnlyTheRequests();
    run->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return run->stage() == Stage::Loading; }, 10'000));
    browser.endRenderer();
    ASSERT_TRUE(clock.advanceUntil([&] { return !shown.empty(); }, 300'000));
    const std::string report = shown[0].text;
    EXPECT_EQ(report.find("服务器为本群送来了"), std::string::npos) << report;
    EXPECT_NE(report.find("页面显示本群有47个成员"), std::string::npos) << report;
}

// However the service refuses a group, the run ends with the group, the account's role in it and
// the reason, within two seconds of the answer, writes nothing and keeps no run in the history:
// an error code, an error page or a login page in place of the JSON, no members where the first
// were asked for, and a refusal that comes only after the wait has gone by the page's texts.
// An answer for another group is no answer for this one: its silence ends the run as well.
TEST_F(ExtractionRunTest, ARefusalOfAnyShapeIsReportedWithinTwoSecondsAndKeepsNothing) {
    struct Case {
        const char* name;
        std::optional<GroupRole> role;
        std::function<void(ServiceAnswer&)> shape;
        std::string reason;
        // The refusal as the read is kept.
        ReadOutcome::Refusal kept;
        bool answered = true;     // the run ends on an answer of the group's own
        std::int64_t slowMs = 0;  // how long the answer takes
    };
    using Kept = ReadOutcome::Refusal;
    const auto code = [](int ec) { return [ec](ServiceAnswer& a) { a.errorCode = ec; }; };
    const auto nothing = [](ServiceAnswer& a) { a.errorCode = 0; };
    const auto page = [](int status) {
        return [status](ServiceAnswer& a) { a.httpStatus = status; };
    };
    const std::string rule = "只有群主和管理员能查看本群成员，本账号不能提取这个群。";
    const Case cases[] = {
        {"ec 7", GroupRole::Joined, code(7),
         "只有群主和管理员能查看本群成员，本账号不能提取这个群。", Kept::OwnersAndAdminsOnly},
        {"a lost login", GroupRole::Joined, code(1), "登录已过期，请在页面上重新登录后再提取。",
         Kept::LoginLost},
        {"another code, a managed group", GroupRole::Managed, code(11), "服务器拒绝了读取（ec=11）",
         Kept::Other},
        {"another code, a joined group", GroupRole::Joined, code(11),
         "服务器拒绝了读取（ec=11）：只有群主和管理员能查看本群成员，本账号不能提取这个群。",
         Kept::OwnersAndAdminsOnly},
        {"ec 0 without a count or members, joined", GroupRole::Joined, nothing,
         "服务器没有送来本群的成员人数和成员。只有群主和管理员能查看本群成员，本账号不能提取这个"
         "群。",
         Kept::OwnersAndAdminsOnly},
        {"ec 0 without a count or members, role unknown", std::nullopt, nothing,
         "服务器没有送来本群的成员人数和成员。如果本账号只是加入了这个群：只有群主和管理员能查看"
         "本群成员。",
         Kept::NoCountNorMembers},
        {"ec 0 with a count of 0, managed", GroupRole::Managed,
         [](ServiceAnswer& a) {
             a.errorCode = 0;
             a.count = 0;
             a.members.emplace();
         },
         "服务器没有送来本群的成员人数和成员。请稍后重新提取。", Kept::NoCountNorMembers},
        {"an error page, joined", GroupRole::Joined, page(403),
         "服务器拒绝了读取（HTTP 403）：" + rule, Kept::OwnersAndAdminsOnly},
        {"the service failing, joined", GroupRole::Joined, page(502),
         "服务器出错（HTTP 502），请稍后重新提取。", Kept::ServiceError},
        {"a login page, role unknown", std::nullopt, page(200),
         "服务器送来的答复不是成员列表。如果本账号只是加入了这个群：只有群主和管理员能查看本群成员"
         "。",
         Kept::Unreadable},
        {"a count without members, joined", GroupRole::Joined,
         [](ServiceAnswer& a) {
             a.errorCode = 0;
             a.count = 150;
             a.members.emplace();
         },
         "服务器送来了本群的成员人数，却没有送来成员。" + rule, Kept::OwnersAndAdminsOnly},
        {"ec 7 after seven seconds", GroupRole::Joined, code(7), rule, Kept::OwnersAndAdminsOnly,
         true, 7000},
        {"an answer for another group only", GroupRole::Joined,
         [](ServiceAnswer& a) {
             a.group = "999999";
             a.errorCode = 0;
             a.count = 40;
             a.returned = 21;
         },
         "服务器没有送来本群的成员人数。只有群主和管理员能查看本群成员，本账号不能提取这个群。",
         Kept::OwnersAndAdminsOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        openGroup(50, 21, 150);
        // A page refused its group's members shows neither a count nor a member.
        browser.showGroupPage(std::string(kTestMemberPage) + "#gid=123456", "测试群(123456)",
                              "群成员人数:");
        browser.loadedRows = 0;
        browser.memberRows = MemberRows{};
        if (c.role) {
            ServiceAnswer list;
            list.list = ServiceAnswer::List::Groups;
            list.errorCode = 0;
            list.groups = std::vector<ServiceGroup>{{"123456", "测试群", *c.role}};
            browser.serviceAnswers(list);
        }
        ServiceAnswer asked;
        asked.group = "123456";
        asked.first = 0;
        asked.last = 20;
        asked.answered = false;
        browser.serviceAnswers(asked);
        run->startCommand();
        ASSERT_TRUE(clock.advanceUntil([&] { return run->stage() == Stage::Loading; }, 10'000));
        ServiceAnswer answer = asked;
        answer.answered = true;
        c.shape(answer);
        clock.advance(c.slowMs);
        ASSERT_TRUE(reports.empty());
        const std::int64_t answeredAt = clock.now();
        browser.serviceAnswers(answer);
        ASSERT_TRUE(clock.advanceUntil([&] { return !reports.empty(); }, 60'000));
        if (c.answered) {
            EXPECT_LE(clock.now() - answeredAt, 2000);
        }
        EXPECT_EQ(reports[0].outcome, RunReport::Outcome::Refused);
        const std::string role = c.role ? "，" + std::string(roleText(*c.role)) : "";
        EXPECT_EQ(reports[0].message.text,
                  "“测试群”（123456" + role + "）：" + c.reason + "\r没有写入任何文件。");
        EXPECT_FALSE(fs::exists(addressFile()));
        EXPECT_TRUE(records.kept.empty());
        ASSERT_EQ(records.reads.size(), 1u);
        EXPECT_EQ(records.reads[0].group.groupNumber, "123456");
        EXPECT_EQ(records.reads[0].outcome.kind, ReadOutcome::Kind::Refused);
        EXPECT_EQ(records.reads[0].outcome.refusal, c.kept);
        records.reads.clear();
    }
}

// A demoted account: the refused read between two complete runs keeps nothing, so the history
// holds the two complete runs alone and the later compares with the earlier.
TEST_F(ExtractionRunTest, AReadRefusedBetweenTwoCompleteRunsKeepsNoRun) {
    openGroup(30, 21, 150);
    hearTheService();
    startAndWaitForTheReport();
    ASSERT_EQ(records.kept.size(), 1u);

    shown.clear();
    reports.clear();
    openGroup(30, 21, 150);
    browser.serviceAnswersFirstMembers("123456", 0, 0, 0);
    startAndWaitForTheReport();
    EXPECT_EQ(reports.back().outcome, RunReport::Outcome::Refused);
    EXPECT_EQ(records.kept.size(), 1u);

    shown.clear();
    reports.clear();
    openGroup(30, 21, 150);
    hearTheService();
    startAndWaitForTheReport();
    EXPECT_EQ(reports.back().outcome, RunReport::Outcome::Complete);
    ASSERT_EQ(records.kept.size(), 2u);
    EXPECT_EQ(records.kept[0].members, records.kept[1].members);
    // Every read is kept apart from the runs, the refused one among them.
    std::vector<ReadOutcome::Kind> kinds;
    for (const FakeRunRecords::KeptRead& kept : records.reads) {
        kinds.push_back(kept.outcome.kind);
    }
    EXPECT_EQ(kinds, (std::vector<ReadOutcome::Kind>{ReadOutcome::Kind::Complete,
                                                     ReadOutcome::Kind::Refused,
                                                     ReadOutcome::Kind::Complete}));
}
