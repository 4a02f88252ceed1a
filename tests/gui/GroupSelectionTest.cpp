#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/PageUnreachablePanel.h"
#include "gui/WindowFixture.h"

TEST_F(WindowTest, PickingAGroupFillsTheFieldsWithinATick) {
    open();
    showGroup("123456", "35");
    browser.titles.groupTit = "测试:群(123456)";
    clock.advance(100);
    EXPECT_EQ(text(form->groupNumberBox), "123456");
    EXPECT_EQ(text(form->groupNameBox), "测试群");
    EXPECT_EQ(text(form->memberCountBox), "35");

    // A page without the title elements empties all three.
    browser.titles = {};
    clock.advance(100);
    EXPECT_EQ(text(form->groupNumberBox), "");
    EXPECT_EQ(text(form->groupNameBox), "");
    EXPECT_EQ(text(form->memberCountBox), "");
}

// The page tells its titles as they change: the boxes follow each change at once, and nothing
// reads the page for it.
TEST_F(WindowTest, TheBoxesFollowThePageAsItsTitlesChange) {
    const struct {
        const char* change;
        GroupTitles titles;
        const char* number;
        const char* name;
        const char* count;
    } steps[] = {
        {"the group's title comes before its count",
         {"一班(111)", std::nullopt},
         "111",
         "一班",
         ""},
        {"the count arrives late", {"一班(111)", "群成员人数: 35/500"}, "111", "一班", "35"},
        {"another group, the count not yet its own",
         {"二班(222)", "群成员人数: 35/500"},
         "222",
         "二班",
         "35"},
        {"its own count", {"二班(222)", "群成员人数: 40/500"}, "222", "二班", "40"},
        {"no group on the page", {}, "", "", ""},
    };
    open();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        browser.titles = step.titles;
        clock.advance(GroupReader::kPageWinsAfterMs);
        EXPECT_EQ(text(form->groupNumberBox), step.number);
        EXPECT_EQ(text(form->groupNameBox), step.name);
        EXPECT_EQ(text(form->memberCountBox), step.count);
        EXPECT_EQ(form->groupReader().picked().number, step.number);
    }
    EXPECT_EQ(browser.reads(), 0);
}

// A number typed into the box is the picked group's at once; the page's own group comes back
// into the boxes within a tick, as the page's titles always win.
TEST_F(WindowTest, ATypedNumberGivesWayToThePagesGroupWithinATick) {
    const struct {
        const char* page;
        bool showsGroup;
        const char* numberAfter;
    } cases[] = {
        {"a group's page", true, "123456"},
        {"a page without a group", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        startAfresh();
        open();
        if (c.showsGroup) {
            showGroup("123456", "35");
        }
        clock.advance(GroupReader::kPageWinsAfterMs);
        QTest::keyClicks(focusOnNumberBox(*form), "9");
        const std::string typed = text(form->groupNumberBox);
        EXPECT_EQ(typed, c.showsGroup ? "1234569" : "9");
        EXPECT_EQ(form->groupReader().picked().number, typed);
        clock.advance(GroupReader::kPageWinsAfterMs);
        EXPECT_EQ(text(form->groupNumberBox), c.numberAfter);
        EXPECT_EQ(browser.reads(), 0);
    }
}

TEST_F(WindowTest, CompletedPageCopiesItsGroupNumber) {
    open();
    browser.completeDocument("https://qun.qq.com/member.html#gid=0012");
    EXPECT_EQ(text(form->groupNumberBox), "12");
    browser.completeDocument("https://qun.qq.com/member.html");
    EXPECT_EQ(text(form->groupNumberBox), "0");
}

TEST_F(WindowTest, NameBoxDropsFileNameCharactersButKeepsQuestionMarksUntilTheNextRead) {
    open();
    browser.titles.groupTit = "页面上的群(1)";
    form->groupNameBox->setEditText("我的/群?");
    EXPECT_EQ(text(form->groupNameBox), "我的群?");
    clock.advance(100);
    EXPECT_EQ(text(form->groupNameBox), "页面上的群");
}

TEST_F(WindowTest, NumberBoxTakesDigitsAndBackspaceOnly) {
    open();
    browser.titles = {};  // no group on the page: nothing overwrites the box during the test
    QWidget* focus = focusOnNumberBox(*form);
    QTest::keyClicks(focus, "12a3");
    EXPECT_EQ(text(form->groupNumberBox), "123");
    EXPECT_EQ(dialogs.beeps, 1);
    QTest::keyClick(focus, Qt::Key_Backspace);
    EXPECT_EQ(text(form->groupNumberBox), "12");
    EXPECT_EQ(dialogs.beeps, 1);
    QTest::keyClick(focus, Qt::Key_Space);
    QTest::keyClick(focus, Qt::Key_Period);
    EXPECT_EQ(text(form->groupNumberBox), "12");
    EXPECT_EQ(dialogs.beeps, 3);
}

TEST_F(WindowTest, EnterInTheNumberBoxStartsOnceAndBeeps) {
    open();
    QTest::keyClick(focusOnNumberBox(*form), Qt::Key_Return);
    EXPECT_EQ(dialogs.beeps, 1);
    clock.advance(1);
    ASSERT_EQ(dialogs.shown.size(), 1u);  // not logged in: the page is not a group's
    EXPECT_EQ(form->statusText(), "开始提取 0 %");
    EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::WaitingForGroupPage);
}

TEST_F(WindowTest, AltAndTheMenuLetterOpensTheMenu) {
    const struct {
        Qt::Key letter;
        const char* menu;
        const char* caption;
    } cases[] = {
        {Qt::Key_F, "wenjian", "文件(F)"},
        {Qt::Key_T, "Mnu_tool", "工具(T)"},
        {Qt::Key_H, "help", "帮助(H)"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        QWidget* focus = focusOnNumberBox(*form);
        QMenu* menu = form->menu(c.menu);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title().remove('&').toStdString(), c.caption);
        QTest::keyClick(focus, c.letter, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        menu->close();
        EXPECT_EQ(text(form->groupNumberBox), "");  // the letter was not typed into the box
    }
}

TEST_F(WindowTest, BackPictureReturnsToGroupSelection) {
    open();
    showGroup("123456", "35");
    clock.advance(100);
    form->progress().show(Progress{"正在提取 ", 40});
    browser.titles = {};
    form->groupReader().stop();

    QTest::mouseClick(form->backPicture, Qt::LeftButton);

    EXPECT_EQ(browser.navigations.back(), kTestMemberPage);
    EXPECT_EQ(text(form->groupNumberBox), "");
    EXPECT_EQ(text(form->groupNameBox), "测试群");
    EXPECT_EQ(text(form->memberCountBox), "");
    EXPECT_EQ(form->statusText(), "准备提取 0 %");
    EXPECT_EQ(bar(), 0);
    // The boxes follow the page again.
    showGroup("777", "12");
    clock.advance(100);
    EXPECT_EQ(text(form->groupNumberBox), "777");
    EXPECT_EQ(text(form->memberCountBox), "12");
}

// A member page that cannot be reached is said in the window's own words over the browser, for
// screen readers too, with a button that loads the page again; a page that loads takes it away.
TEST_F(WindowTest, AnUnreachablePageIsSaidOverTheBrowserWithAButtonToTryAgain) {
    open();
    form->show();
    PageUnreachablePanel* panel = form->findChild<PageUnreachablePanel*>("pageUnreachablePanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());

    browser.failToLoad(kTestMemberPage);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), form->browserView->geometry());
    EXPECT_EQ(panel->accessibleName(), QString::fromUtf8("无法打开群成员管理页面"));
    EXPECT_TRUE(panel->accessibleDescription().contains(QString::fromUtf8("请检查网络")));
    QPushButton* retry = panel->findChild<QPushButton*>("retryButton");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->accessibleName(), QString::fromUtf8("重试"));

    browser.navigations.clear();
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(browser.navigations, std::vector<std::string>{kTestMemberPage});
    // Failing again, the panel is back; the page at last reached, it goes.
    browser.failToLoad(kTestMemberPage);
    EXPECT_TRUE(panel->isVisible());
    showGroup();
    browser.completeDocument(browser.url);
    EXPECT_FALSE(panel->isVisible());
}
