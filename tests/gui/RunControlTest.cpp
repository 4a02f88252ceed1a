#include <optional>
#include <utility>

#include "gui/WindowFixture.h"
#include "run/RunRules.h"

namespace {

const std::string kOtherGroupPage = std::string(kTestMemberPage) + "#gid=999999";

}  // namespace

// What the start command tells the user and does, for each page it may find.
TEST_F(WindowTest, StartCommandChecksLoginNumberAndGroup) {
    const struct {
        const char* what;
        std::string url;
        std::string numberInBox;
        std::string message;
        bool sentBack;
        std::vector<std::string> history;
    } cases[] = {
        {"group selection page", kTestMemberPage, "123456", notLoggedInMessage(), false, {}},
        {"no number",
         std::string(kTestMemberPage) + "#gid=123456",
         "",
         missingNumberMessage(),
         false,
         {}},
        {"another group's page", kOtherGroupPage, "123456", "", true, {}},
        {"the group's page",
         std::string(kTestMemberPage) + "#gid=123456",
         "123456",
         "",
         false,
         {"123456"}},
        // The address names exactly the group: a part of its number is another group.
        {"a part of the number", kOtherGroupPage, "99", "", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        browser = FakeBrowser();
        dialogs = FakeDialogs();
        std::filesystem::remove(folder.path() / "Wodequn.txt");
        open();
        browser.url = c.url;
        form->groupNumberBox->setEditText(QString::fromStdString(c.numberInBox));

        form->startCommand();
        clock.advance(1);  // the box opens from the window's own event loop

        EXPECT_EQ(form->statusText(), "开始提取 0 %");
        // Armed whatever the checks found.
        EXPECT_NE(form->run().stage(), ExtractionRun::Stage::Idle);
        if (c.message.empty()) {
            EXPECT_TRUE(dialogs.shown.empty());
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].text, c.message);
            EXPECT_EQ(dialogs.shown[0].caption, "Orvanta 专业版");
        }
        EXPECT_EQ(browser.refreshes, c.sentBack ? 1 : 0);
        EXPECT_EQ(browser.navigations.size(), c.sentBack ? 2u : 1u);
        EXPECT_EQ(list(form->groupNumberBox), c.history);
        if (c.history.empty()) {
            // The scroller runs only where the page was sent back.
            clock.advance(2001);
            EXPECT_EQ(browser.scrolls > 0, c.sentBack);
        }
        form->close();
    }
}

TEST_F(WindowTest, StartMovesTheNumberToTheHeadOfTheHistory) {
    writeBytes(folder.path() / "Wodequn.txt", "|1|\r\n|2|\r\n|3|\r\n|123456|\r\n|5|\r\n");
    open();
    showGroup("123456");
    clock.advance(100);
    form->startCommand();
    EXPECT_EQ(this->list(form->groupNumberBox),
              (std::vector<std::string>{"123456", "1", "2", "3", "5"}));
    EXPECT_EQ(form->groupNumberBox->currentIndex(), 0);
    EXPECT_EQ(text(form->groupNumberBox), "123456");
}

TEST_F(WindowTest, EachStartTrimsOnlyTheTwentyFirstEntry) {
    std::string list;
    for (int i = 0; i < 25; ++i) {
        list +=
            "n" + std::to_string(i) + "|" + std::to_string(i) + "|" + std::to_string(i) + "\r\n";
    }
    writeBytes(folder.path() / "Wodequn.txt", list);
    open();
    showGroup("123456");
    clock.advance(100);
    form->startCommand();
    // The new number makes 26 entries; the one now at index 20 goes.
    EXPECT_EQ(form->groupNumberBox->count(), 25);
    EXPECT_EQ(form->groupNumberBox->itemText(20).toStdString(), "20");
    EXPECT_EQ(form->groupNameBox->count(), 24);
    EXPECT_EQ(form->groupNameBox->itemText(20).toStdString(), "n21");
    EXPECT_EQ(form->memberCountBox->count(), 24);
}

TEST_F(WindowTest, ARunScrollsOncePerTenMembersThenReportsAndGoesIdle) {
    open();
    showGroup("123456", "35");
    browser.memberRows = MemberRows(35, MemberCells{"名", "片", "10001"});
    browser.loadedRows = 10;  // the page never looks complete while it loads
    clock.advance(100);
    form->startCommand();

    // The page wait lasts 35 / 10 + 1 = 4 scroller ticks, after a first scroll at once, as the
    // page holds rows; the bar climbs to 2 meanwhile.
    int barAfterLoading = -1;
    browser.onScroll = [&](int) { barAfterLoading = bar(); };
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
    EXPECT_EQ(form->run().scrollerTicks(), 4);
    EXPECT_EQ(browser.scrolls, 5);
    EXPECT_EQ(barAfterLoading, 2);
    EXPECT_EQ(browser.bodyTextReads, 1);  // the scanner did not tick again while it waited

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, completionReport(folder.str(), "35"));
    EXPECT_EQ(dialogs.shown[0].caption, "提示");
    EXPECT_EQ(browser.navigations.back(), kTestMemberPage);
    EXPECT_EQ(form->statusText(), "准备提取 0 %");
    EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::Idle);

    const int scrolls = browser.scrolls;
    clock.advance(10'000);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(browser.scrolls, scrolls);
}

TEST_F(WindowTest, ScannerWaitsForTheGroupPageBeforeItStarts) {
    open();
    browser.url = kTestMemberPage;
    form->startCommand();  // not logged in yet
    clock.advance(1);
    dialogs.shown.clear();
    clock.advance(5'000);
    EXPECT_EQ(browser.bodyTextReads, 0);
    EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::WaitingForGroupPage);

    showGroup("123456", "35");
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
    EXPECT_EQ(browser.bodyTextReads, 1);
}

TEST_F(WindowTest, LoadingBarStopsAtTheMemberCountOverTwentyOne) {
    const struct {
        const char* count;
        int stopsAt;
    } cases[] = {{"500", 24}, {"42", 2}, {"43", 3}, {"多", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        open();
        showGroup("123456", c.count);
        clock.advance(100);
        // Started on another group's page, which is sent back to the group list: the scroller
        // runs while the run waits.
        browser.url = kOtherGroupPage;
        form->startCommand();
        clock.advance(2001 * 120);
        EXPECT_EQ(bar(), c.stopsAt);
        EXPECT_EQ(form->statusText(), statusText("正在提取 ", c.stopsAt));
        form->close();
    }
}

// A full bar is not the end of a run; the run's end is. The bar then runs up to its top within a
// fifth of a second, and the report opens once, over the full bar.
TEST_F(WindowTest, TheReportFollowsTheRunsEndOnceTheBarIsFullAndIsShownOnce) {
    open();
    showGroup("123456", "35");
    browser.memberRows = MemberRows(35, MemberCells{"名", "片", "10001"});
    clock.advance(100);
    form->progress().show(Progress{"提取进度 ", 100});
    clock.advance(50);
    EXPECT_TRUE(dialogs.shown.empty());

    std::optional<std::int64_t> ended;
    const auto watcher = clock.createTimer(1, true, [&] {
        if (!ended && form->run().stage() == ExtractionRun::Stage::Reporting) {
            ended = clock.now();
        }
    });
    int barAtReport = -1;
    std::int64_t reportAt = 0;
    dialogs.whileOpen = [&] {
        barAtReport = bar();
        reportAt = clock.now();
        clock.advance(500);  // the box stays open for half a second while the timers tick
    };
    form->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
    EXPECT_EQ(barAtReport, 100);
    ASSERT_TRUE(ended);
    EXPECT_LE(reportAt - *ended, 200);
    clock.advance(50);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::Idle);
}

TEST_F(WindowTest, PageWithoutAMemberCountIsReadAtOnce) {
    open();
    showGroup("123456", "35");
    browser.bodyText = "没有人数";
    clock.advance(100);
    form->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
    EXPECT_EQ(browser.scrolls, 0);
}

// A page that never answers, or whose answers come only after their time limit, does not hold
// the run: it ends after its reads have waited, and the late answers are dropped.
TEST_F(WindowTest, AnswersThatDoNotComeInTimeDoNotHoldTheRun) {
    for (const auto answering : {FakeBrowser::Answering::Never, FakeBrowser::Answering::Held}) {
        SCOPED_TRACE(static_cast<int>(answering));
        startAfresh();
        open();
        showGroup("123456", "35");
        clock.advance(100);
        browser.answering = answering;
        const auto started = clock.now();
        form->startCommand();
        ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
        // Each of the two page reads (the member count, then the rows) waits its ten seconds.
        EXPECT_GE(clock.now() - started, 20'000);
        EXPECT_EQ(browser.scrolls, 0);
        EXPECT_EQ(browser.bodyTextReads, 1);
        EXPECT_EQ(browser.rowReads, 1);

        // Held answers, the member count and the member rows, arrive after the run has ended
        // without them.
        browser.answering = FakeBrowser::Answering::AtOnce;
        browser.answerAllHeld();
        clock.advance(5'000);
        EXPECT_EQ(browser.scrolls, 0);
        EXPECT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::Idle);
    }
}

TEST_F(WindowTest, PageWhoseNumberIsNoNumberStartsNoRunAndWritesNothing) {
    const std::string crafted = "../../x";
    open();
    browser.showGroupPage(std::string(kTestMemberPage) + "#gid=" + crafted, "群(" + crafted + ")",
                          "群成员人数: 3/500");
    browser.memberRows = MemberRows{{"a", "b", "1"}, {"c", "d", "2"}, {"e", "f", "3"}};
    clock.advance(100);
    ASSERT_EQ(text(form->groupNumberBox), crafted);
    form->startCommand();
    clock.advance(1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, missingNumberMessage());

    clock.advance(30'000);
    EXPECT_EQ(browser.bodyTextReads, 0);
    EXPECT_EQ(browser.rowReads, 0);
    // Still waiting for a group's page.
    EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::WaitingForGroupPage);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    }
}

TEST_F(WindowTest, ClosingDuringThePageWaitEndsTheRunWithTheWindow) {
    open();
    showGroup("123456", "35");
    clock.advance(100);
    form->startCommand();
    browser.onScroll = [&](int scroll) {
        if (scroll == 2) {
            form->close();
        }
    };
    const auto navigationsBefore = browser.navigations.size();
    clock.advance(60'000);

    EXPECT_EQ(browser.scrolls, 2);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(browser.navigations.size(), navigationsBefore);
    EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::Closed);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "temp1"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Wodequn.txt"));
}

// Boxes never open inside one another: a start while the first start's box is open gets its box
// once the first has closed.
TEST_F(WindowTest, ASecondStartWhileTheFirstShowsItsMessageWaitsForThatBoxToClose) {
    open();
    browser.url = kTestMemberPage;
    int open = 0;
    int mostOpen = 0;
    bool again = true;
    dialogs.whileOpen = [&] {
        mostOpen = std::max(mostOpen, ++open);
        if (std::exchange(again, false)) {
            form->startCommand();
            clock.advance(10);
        }
        --open;
    };
    form->startCommand();
    clock.advance(100);
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(mostOpen, 1);
}
