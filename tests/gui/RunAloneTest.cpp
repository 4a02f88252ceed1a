// A run on its own: the run with a scripted page, recorded boxes and the test clock, and no main
// window around it. What it needs of the window is a picked group, a version name, a progress
// bar and its five clocks.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <filesystem>
#include <memory>

#include "core/TempFolder.h"
#include "extract/ResultStore.h"
#include "fakes/FakeBrowser.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeDialogs.h"
#include "platform/AnsiText.h"
#include "run/ExtractionRun.h"
#include "run/ProgressDisplay.h"
#include "run/RunRules.h"

namespace fs = std::filesystem;

namespace {

// Runs an extraction from its start command to its report, or to the closing of its window, in
// fake time. The fixture plays the page: a scroll starts a 150 ms loader, the loader adds up to 21
// rows, and answer() hands the run the matching service answer. The timers call the run's tick
// functions, and the tests advance the clock until a box is shown or a stage is reached. Tests
// change the script by replacing the browser's and dialogs' callbacks before they give the start
// command. The last suite repeats one closing test for each listed stage.
constexpr const char* kPage = "https://qun.example/member.html#gid=123456";

class RunAlone : public ::testing::Test {
protected:
    // The order matters: the page is described first, then the run is built, and the first answer
    // is sent last, because its handler calls the run.
    RunAlone() {
        // The result folders, which the window makes at start-up.
        for (std::string_view name : startupFolders()) {
            fs::create_directories(folder.path() / std::string(name));
        }
        picked = {"123456", "测试群", "42", kPage};
        browser.showGroupPage(kPage, "测试群(123456)", "群成员人数: 42/500");
        browser.memberRows = MemberRows{};
        for (int i = 1; i <= 42; ++i) {
            // The numbers run from 10001 to 10042, all five digits long, so each address line in
            // the result has the same length.
            browser.memberRows->push_back(
                {"名" + std::to_string(i), "", std::to_string(10000 + i)});
        }
        // The page brings 21 members per scroll, 150 ms after it, and its observer reports each
        // answer once the rows are in.
        browser.loadedRows = 21;
        // Works once per scroll: it switches itself off, adds rows up to the total of 42 and
        // reports the range that is new. With 21 rows in, it answers for first 21 with 21
        // returned.
        loader = clock.createTimer(150, false, [this] {
            loader->setEnabled(false);
            const int before = *browser.loadedRows;
            browser.loadedRows = std::min(before + 21, 42);
            answer(before, *browser.loadedRows - before);
        });
        browser.onScroll = [this](int) {
            // A scroll during a load, or with all 42 rows in, starts nothing, so one load cannot
            // be reported twice.
            if (!loader->enabled() && *browser.loadedRows < 42) {
                loader->setEnabled(true);
            }
        };
        browser.onServiceAnswer = [this](const ServiceAnswer& heard) {
            run->serviceAnswered(heard);
        };
        // The run is given the fixture's own timers, whose callbacks lead back to it. Those that
        // call it were created switched off, so none can tick before the run exists.
        run = std::make_unique<ExtractionRun>(
            ExtractionRun::Window{picked, "", [] {}},
            ExtractionRun::Timers{*scrollTimer, *finishTimer, *pageReaderTimer, *scanTimer,
                                  *reportTimer},
            progress, browser, dialogs, clock, folder.str(), "https://qun.example/member.html");
        // Stands for the 21 rows already on the page, which the run hears about before the start
        // command.
        answer(0, 21);
    }

    // One answer covers 21 places, both ends included: first 21 gives last 41. An error carries no
    // member count.
    void answer(int first, int returned, int errorCode = 0) {
        ServiceAnswer heard;
        heard.group = "123456";
        heard.first = first;
        heard.last = first + 20;
        heard.errorCode = errorCode;
        heard.count = errorCode == 0 ? std::optional<int>(42) : std::nullopt;
        heard.returned = returned;
        if (browser.onServiceAnswer) {
            browser.onServiceAnswer(heard);
        }
    }

    TempFolder folder;
    FakeBrowser browser;
    FakeDialogs dialogs;
    FakeClock clock;
    PickedGroup picked;
    QProgressBar bar;
    QLabel status;
    // Takes the addresses of the bar and the label, so it is declared after them.
    ProgressDisplay progress{&bar, &status};
    std::unique_ptr<Timer> scrollTimer =
        clock.createTimer(2001, false, [this] { run->scrollTick(); });
    std::unique_ptr<Timer> finishTimer = clock.createTimer(1, false, [this] { run->finishTick(); });
    std::unique_ptr<Timer> pageReaderTimer = clock.createTimer(100, true, [] {});
    std::unique_ptr<Timer> scanTimer = clock.createTimer(1, false, [this] { run->scanTick(); });
    std::unique_ptr<Timer> reportTimer = clock.createTimer(1, false, [this] { run->reportTick(); });
    std::unique_ptr<Timer> loader;
    // Declared last and therefore destroyed first, while the timers, boxes and browser it was
    // given still exist.
    std::unique_ptr<ExtractionRun> run;
};

}  // namespace

TEST_F(RunAlone, MovesFromTheStartCommandToTheReportOnItsOwnEvents) {
    run->startCommandClicked();
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
    EXPECT_EQ(dialogs.shown[0].text, completionReport(folder.str(), "42"));
    EXPECT_EQ(run->stage(), ExtractionRun::Stage::Idle);
    // Two loads at the page's pace, and no tick of the two-second scroller.
    EXPECT_LT(clock.now(), 2001);
    EXPECT_EQ(clock.deadWaits, 0);
    const std::string addresses =
        readBytes(folder.path() / std::string(kEmailFolder) / "测试群群(123456)成员QQ邮箱.txt");
    // 42 lines of 14 bytes and 2 bytes more at the end make 590, so a missing or doubled member
    // would change the size.
    EXPECT_EQ(addresses.size(), 42 * std::string("10001@qq.com\r\n").size() + 2);
}

TEST_F(RunAlone, ALostLoginEndsTheRunAtItsNextAnswer) {
    // Replaces the loading script: a scroll now brings error 1 instead of rows. The loader stays
    // off and the page stays at its first 21 rows.
    browser.onScroll = [this](int) {
        if (!loader->enabled()) {
            answer(21, 0, 1);
        }
    };
    // Cuts the rows to the 21 that had loaded just as they are read, so the report must say 21 of
    // 42.
    browser.onRowRead = [this] { browser.memberRows->resize(21); };
    run->startCommandClicked();
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
    // rfind() from position 0 tests for a prefix: the login message must come first, followed by
    // the report of a run cut short, and more text may follow.
    EXPECT_EQ(dialogs.shown[0].text.rfind("登录已过期，请在页面上重新登录后再提取。\r" +
                                              cutShortReport(folder.str(), 21, 42, false),
                                          0),
              0u)
        << dialogs.shown[0].text;
    EXPECT_EQ(run->stage(), ExtractionRun::Stage::Idle);
}

TEST_F(RunAlone, AGroupWhosePageShowsNoNameStillReachesItsReport) {
    browser.showGroupPage(kPage, "(123456)", "群成员人数: 42/500");
    picked.name.clear();
    int barAtReport = -1;
    // The bar is read while the box is open, since its value after the box has closed would not
    // show what the user saw. The -1 would remain if no box opened.
    dialogs.whileOpen = [&] { barAtReport = bar.value(); };
    run->startCommandClicked();
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
    EXPECT_EQ(dialogs.shown[0].text, completionReport(folder.str(), "42"));
    EXPECT_EQ(barAtReport, 100);
    EXPECT_EQ(run->stage(), ExtractionRun::Stage::Idle);
}

// The window closes in each stage in which events run; writing lets none in.
class RunAloneClosing : public RunAlone,
                        public ::testing::WithParamInterface<ExtractionRun::Stage> {};

TEST_P(RunAloneClosing, AWindowClosedInAnyStageEndsTheRunForGood) {
    using Stage = ExtractionRun::Stage;
    const Stage stage = GetParam();
    if (stage == Stage::Reading) {
        // Held answers keep the run in this stage until the watcher sees it; answers given at once
        // could let it pass between two ticks.
        browser.answering = FakeBrowser::Answering::Held;
    }
    if (stage == Stage::WaitingForGroupPage) {
        browser.url = "https://qun.example/member.html#gid=654321";  // another group's page
    }
    bool closed = false;
    // Closes the window once, at the first sight of the wanted stage. It is called every
    // millisecond by the watcher and also from inside an open box, so a report on screen can lose
    // its window too.
    const auto closeInStage = [&] {
        if (!closed && run->stage() == stage) {
            closed = true;
            run->windowClosed();
        }
    };
    const std::unique_ptr<Timer> watcher = clock.createTimer(1, true, closeInStage);
    dialogs.whileOpen = closeInStage;
    run->startCommandClicked();
    ASSERT_TRUE(clock.advanceUntil([&] { return closed; }, 60'000));
    // The counts at the moment of closing are the measure for everything after it.
    const int reads = browser.titleReads + browser.bodyTextReads + browser.rowReads;
    const int scrolls = browser.scrolls;

    // Three things that could wake a closed run: late answers, a new start command and a minute of
    // timer ticks. The counts must stay as they were.
    browser.answerAllHeld();
    run->startCommandClicked();
    clock.advance(60'000);
    EXPECT_EQ(run->stage(), Stage::Closed);
    EXPECT_EQ(browser.titleReads + browser.bodyTextReads + browser.rowReads, reads);
    EXPECT_EQ(browser.scrolls, scrolls);
    // Only a report that was open when the window closed was ever shown.
    EXPECT_EQ(dialogs.shown.size(), stage == Stage::Reporting ? 1u : 0u);
    EXPECT_EQ(clock.deadWaits, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryStageWithEvents, RunAloneClosing,
                         ::testing::Values(ExtractionRun::Stage::WaitingForGroupPage,
                                           ExtractionRun::Stage::Loading,
                                           ExtractionRun::Stage::Reading,
                                           ExtractionRun::Stage::Finishing,
                                           ExtractionRun::Stage::Reporting),
                         [](const ::testing::TestParamInfo<ExtractionRun::Stage>& info) {
                             // Gives each case a readable name. A stage added to the list above
                             // needs its own branch, because the default would call it Reporting
                             // and GoogleTest does not accept two cases with one name.
                             switch (info.param) {
                                 case ExtractionRun::Stage::WaitingForGroupPage:
                                     return "WaitingForGroupPage";
                                 case ExtractionRun::Stage::Loading:
                                     return "Loading";
                                 case ExtractionRun::Stage::Reading:
                                     return "Reading";
                                 case ExtractionRun::Stage::Finishing:
                                     return "Finishing";
                                 default:
                                     return "Reporting";
                             }
                         });
