// A run on its own, with nobody at a window: a scripted page, records in memory and the test
// clock. It moves from the start command to its report on its own events and gives values that
// a window would show.
#include <filesystem>
#include <memory>

#include "core/RunFixture.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "results/ResultStore.h"
#include "run/RunRules.h"

namespace fs = std::filesystem;

namespace {

using Stage = ExtractionRun::Stage;

// Group 123456 with 42 members: the page brings 21 per scroll, 150 ms after it, and its observer
// reports each answer once the rows are in.
class RunAlone : public RunTest {
protected:
    RunAlone() {
        open();
        showGroup("123456", "42");
        browser.memberRows = MemberRows{};
        for (int i = 1; i <= 42; ++i) {
            browser.memberRows->push_back(
                {"名" + std::to_string(i), "", std::to_string(10000 + i)});
        }
        browser.loadedRows = 21;
        browser.onScroll = [this](int) {
            if (!loader->enabled() && *browser.loadedRows < 42) {
                loader->setEnabled(true);
            }
        };
        answer(0, 21);
        clock.advance(100);  // the group reader has read the page's titles
    }

    void answer(int first, int returned, int errorCode = 0) {
        ServiceAnswer heard;
        heard.group = "123456";
        heard.first = first;
        heard.last = first + 20;
        heard.errorCode = errorCode;
        heard.count = errorCode == 0 ? std::optional<int>(42) : std::nullopt;
        heard.returned = returned;
        browser.serviceAnswers(heard);
    }

    std::unique_ptr<Timer> loader = clock.createTimer(150, false, [this] {
        loader->setEnabled(false);
        const int before = *browser.loadedRows;
        browser.loadedRows = std::min(before + 21, 42);
        answer(before, *browser.loadedRows - before);
    });
};

}  // namespace

TEST_F(RunAlone, MovesFromTheStartCommandToTheReportOnItsOwnEvents) {
    const std::int64_t started = clock.now();
    EXPECT_TRUE(run->startCommand());
    ASSERT_TRUE(clock.advanceUntil([&] { return !shown.empty(); }, 60'000));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].outcome, RunReport::Outcome::Complete);
    EXPECT_EQ(shown[0].text, completionReport(folder.str(), "42"));
    EXPECT_EQ(shown[0].caption, "提示");
    // Two loads at the page's pace, and no tick of the two-second scroller.
    EXPECT_LT(clock.now() - started, 2001);
    const fs::path addresses =
        folder.path() / pathFromUtf8(kEmailFolder) / pathFromUtf8("测试群群(123456)成员QQ邮箱.txt");
    EXPECT_EQ(readBytes(addresses).size(), 42 * std::string("10001@qq.com\r\n").size() + 2);
    // The report names the files written; the history and the workbook were asked for once.
    ASSERT_EQ(reports[0].filesWritten.size(), 6u);
    EXPECT_EQ(pathFromUtf8(reports[0].filesWritten[0]), addresses);
    EXPECT_EQ(records.kept.size(), 1u);
    EXPECT_EQ(records.workbooks.size(), 1u);
    EXPECT_EQ(records.workbooks[0].rows, 42u);

    // Read, the report leaves the run idle and the page back at the group list.
    clock.advance(10);
    EXPECT_EQ(run->stage(), Stage::Idle);
    EXPECT_EQ(run->progress(), (Progress{kReadyPrefix, 0}));
    EXPECT_EQ(browser.navigations.back(), kTestMemberPage);
}

// The progress the run gives: 0 at the start, a climb while the page loads, the top once the
// files are written, and back to 0.
TEST_F(RunAlone, GivesItsProgressAsValues) {
    run->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return !shown.empty(); }, 60'000));
    clock.advance(10);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), (Progress{kStartingPrefix, 0}));
    EXPECT_NE(std::find(progress.begin(), progress.end(), Progress{kLoadingPrefix, 1}),
              progress.end());
    EXPECT_EQ(progress[progress.size() - 2], (Progress{kFinishingPrefix, 100}));
    EXPECT_EQ(progress.back(), (Progress{kReadyPrefix, 0}));
}

TEST_F(RunAlone, ALostLoginEndsTheRunAtItsNextAnswer) {
    browser.onScroll = [this](int) {
        if (!loader->enabled()) {
            answer(21, 0, 1);
        }
    };
    browser.onRowRead = [this] { browser.memberRows->resize(21); };
    run->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return !shown.empty(); }, 60'000));
    EXPECT_EQ(shown[0].text.rfind("登录已过期，请在页面上重新登录后再提取。\r" +
                                      cutShortReport(folder.str(), 21, 42, false),
                                  0),
              0u)
        << shown[0].text;
    EXPECT_EQ(reports[0].outcome, RunReport::Outcome::CutShort);
}

TEST_F(RunAlone, AGroupWhosePageShowsNoNameStillReachesItsReport) {
    browser.showGroupPage(std::string(kTestMemberPage) + "#gid=123456", "(123456)",
                          "群成员人数: 42/500");
    clock.advance(100);
    ASSERT_TRUE(reader->picked().name.empty());
    run->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return !shown.empty(); }, 60'000));
    EXPECT_EQ(shown[0].text, completionReport(folder.str(), "42"));
    EXPECT_EQ(progress.back(), (Progress{kFinishingPrefix, 100}));
}

// The start command tells what is missing, and stays armed: the run begins by itself once the
// page shows the group.
TEST_F(RunAlone, AStartWithoutALoginSaysSoAndBeginsOnceThePageShowsTheGroup) {
    const std::string groupPage = browser.url;
    browser.url = kTestMemberPage;
    EXPECT_FALSE(run->startCommand());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, notLoggedInMessage());
    EXPECT_EQ(shown[0].caption, "Orvanta 专业版");
    EXPECT_FALSE(shown[0].report);
    clock.advance(5'000);
    EXPECT_EQ(run->stage(), Stage::WaitingForGroupPage);

    browser.url = groupPage;
    ASSERT_TRUE(clock.advanceUntil([&] { return shown.size() == 2; }, 60'000));
    EXPECT_EQ(shown[1].text, completionReport(folder.str(), "42"));
}

// The window closes in each stage in which events run.
class RunAloneClosing : public RunAlone, public ::testing::WithParamInterface<Stage> {};

TEST_P(RunAloneClosing, AWindowClosedInAnyStageEndsTheRunForGood) {
    const Stage stage = GetParam();
    if (stage == Stage::Reading) {
        browser.answering = FakeBrowser::Answering::Held;
    }
    if (stage == Stage::WaitingForGroupPage) {
        browser.url = "https://qun.example/member.html#gid=654321";  // another group's page
    }
    bool closed = false;
    const std::unique_ptr<Timer> watcher = clock.createTimer(1, true, [&] {
        if (!closed && run->stage() == stage) {
            closed = true;
            run->windowClosed();
            reader->stop();  // as the window does when it closes
        }
    });
    run->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return closed; }, 60'000));
    const int reads = browser.titleReads + browser.bodyTextReads + browser.rowReads;
    const int scrolls = browser.scrolls;
    const std::size_t progressGiven = progress.size();

    browser.answerAllHeld();
    run->startCommand();
    clock.advance(60'000);
    EXPECT_EQ(run->stage(), Stage::Closed);
    EXPECT_EQ(browser.titleReads + browser.bodyTextReads + browser.rowReads, reads);
    EXPECT_EQ(browser.scrolls, scrolls);
    EXPECT_EQ(progress.size(), progressGiven);
    // Only a run whose report was open when the window closed ever gave one.
    EXPECT_EQ(shown.size(), stage == Stage::Reporting ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryStageWithEvents, RunAloneClosing,
                         ::testing::Values(Stage::WaitingForGroupPage, Stage::Loading,
                                           Stage::Reading, Stage::Reporting),
                         [](const ::testing::TestParamInfo<Stage>& info) {
                             switch (info.param) {
                                 case Stage::WaitingForGroupPage:
                                     return "WaitingForGroupPage";
                                 case Stage::Loading:
                                     return "Loading";
                                 case Stage::Reading:
                                     return "Reading";
                                 default:
                                     return "Reporting";
                             }
                         });
