// At rest the program asks nothing of the page and no timer ticks; hidden in the tray, or
// minimised, with nothing to do, it lets the page rest, and wakes it before anything needs it.
#include <QTest>

#include "gui/WindowFixture.h"
#include "platform/FilePath.h"
#include "run/BatchSchedule.h"
#include "run/PageRest.h"

namespace {

const MemberRows kThreeMembers = {
    MemberCells::fromCells({"", "1", "张三", "三哥", "10001"}),
    MemberCells::fromCells({"", "2", "李四", "", "10002"}),
    MemberCells::fromCells({"", "3", "王五", "五。", "10003"}),
};

}  // namespace

class RestTest : public WindowTest {
protected:
    // The window on group 123456's page of three members, shown.
    void openOnGroupPage() {
        open();
        form->show();
        showGroup("123456", "3");
        browser.memberRows = kThreeMembers;
        browser.headings = {"", "序号", "昵称", "群名片", "QQ号"};
        clock.advance(100);
    }
    // A whole run of the group shown, to its report, read and closed.
    bool runToTheEnd() {
        const std::size_t shown = dialogs.shown.size();
        form->startCommand();
        return clock.advanceUntil(
            [&] {
                return dialogs.shown.size() > shown &&
                       form->run().stage() == ExtractionRun::Stage::Idle;
            },
            60'000);
    }
};

// After a run, with a scheduled round hours away, a minute passes without a single read of the
// page or a tick of any timer, whether the window is shown or in the tray.
TEST_F(RestTest, AMinuteOfRestReadsNothingAndTicksNothing) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "in the tray" : "shown");
        startAfresh();
        openOnGroupPage();
        ASSERT_TRUE(runToTheEnd());
        form->batchSchedule().repeat({{"123456", "测试群", "我创建的群"}}, 1);
        if (hidden) {
            form->hide();
        }
        clock.advance(5'000);  // the bar runs up and the run's last steps end
        EXPECT_EQ(browser.resting, hidden);
        const int reads = browser.reads();
        const int ticks = clock.ticks();

        clock.advance(60'000);
        EXPECT_EQ(browser.reads(), reads);
        EXPECT_EQ(clock.ticks(), ticks);
        EXPECT_EQ(text(form->groupNumberBox), "123456");
        form->close();
    }
}

// Out of sight with nothing to do, the page rests; the window coming back wakes it at once,
// before anything can ask it.
TEST_F(RestTest, OutOfSightThePageRestsAndTheWindowComingBackWakesIt) {
    const struct {
        const char* how;
        void (*leave)(MainWindow&);
    } cases[] = {
        {"hidden in the tray", [](MainWindow& window) { window.hide(); }},
        {"minimised", [](MainWindow& window) { window.showMinimized(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        startAfresh();
        openOnGroupPage();
        c.leave(*form);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            clock.advance(1);
            return browser.resting;
        }));
        form->showNormal();
        EXPECT_FALSE(browser.resting);
        EXPECT_FALSE(form->pageRest().resting());
        form->close();
    }
}

// A run going on while the window is in the tray keeps the page awake and reads it as fast as
// ever; once it has ended, the page rests.
TEST_F(RestTest, ARunInTheTrayKeepsThePageAwakeUntilItEnds) {
    openOnGroupPage();
    browser.url = kTestMemberPage;  // the run waits for the group's page
    form->startCommand();
    const std::size_t shown = dialogs.shown.size();  // it says the page is not the group's
    form->hide();
    clock.advance(5'000);
    EXPECT_FALSE(browser.resting);

    showGroup("123456", "3");
    ASSERT_TRUE(clock.advanceUntil(
        [&] {
            return dialogs.shown.size() > shown &&
                   form->run().stage() == ExtractionRun::Stage::Idle;
        },
        60'000));
    EXPECT_EQ(browser.rests, 0);
    EXPECT_EQ(browser.readsWhileResting, 0);
    const std::string numbers = readBytes(folder.path() / std::string(kNumberFolder) /
                                          pathFromUtf8("测试群群(123456)成员QQ号.txt"));
    for (const char* number : {"10001", "10002", "10003"}) {
        EXPECT_NE(numbers.find(number), std::string::npos) << number;
    }
    clock.advance(1);
    EXPECT_TRUE(browser.resting);
}
