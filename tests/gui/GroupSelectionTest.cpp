#include <QLineEdit>
#include <QTest>

#include "gui/WindowFixture.h"

TEST_F(WindowTest, PickingAGroupFillsTheFieldsWithinATick) {
    open();
    showGroup("123456", "35");
    browser.titles.groupTit = "测试:群(123456)";
    clock.advance(100);
    EXPECT_EQ(text(form->Combo1), "123456");
    EXPECT_EQ(text(form->Combo2), "测试群");
    EXPECT_EQ(text(form->Combo3), "35");

    // A page without the title elements empties all three.
    browser.titles = {};
    clock.advance(100);
    EXPECT_EQ(text(form->Combo1), "");
    EXPECT_EQ(text(form->Combo2), "");
    EXPECT_EQ(text(form->Combo3), "");
}

TEST_F(WindowTest, CompletedPageCopiesItsGroupNumber) {
    open();
    browser.completeDocument("https://qun.qq.com/member.html#gid=0012");
    EXPECT_EQ(text(form->Combo1), "12");
    browser.completeDocument("https://qun.qq.com/member.html");
    EXPECT_EQ(text(form->Combo1), "0");
}

TEST_F(WindowTest, NameBoxDropsFileNameCharactersButKeepsQuestionMarksUntilTheNextRead) {
    open();
    browser.titles.groupTit = "页面上的群(1)";
    form->Combo2->setEditText("我的/群?");
    EXPECT_EQ(text(form->Combo2), "我的群?");
    clock.advance(100);
    EXPECT_EQ(text(form->Combo2), "页面上的群");
}

TEST_F(WindowTest, NumberBoxTakesDigitsAndBackspaceOnly) {
    open();
    form->show();
    browser.titles = {};  // no group on the page: nothing overwrites the box during the test
    QLineEdit* edit = form->Combo1->lineEdit();
    QTest::keyClicks(edit, "12a3");
    EXPECT_EQ(text(form->Combo1), "123");
    EXPECT_EQ(dialogs.beeps, 1);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(text(form->Combo1), "12");
    EXPECT_EQ(dialogs.beeps, 1);
}

TEST_F(WindowTest, EnterInTheNumberBoxStartsOnceAndBeeps) {
    open();
    form->show();
    QTest::keyClick(form->Combo1->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialogs.beeps, 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);  // not logged in: the page is not a group's
    EXPECT_EQ(form->statusText(), "开始提取 0 %");
    EXPECT_TRUE(form->Timer4->enabled());
}

TEST_F(WindowTest, BackPictureReturnsToGroupSelection) {
    open();
    showGroup("123456", "35");
    clock.advance(100);
    form->ProgressBar1->setValue(40);
    browser.titles = {};
    form->Timer3->setEnabled(false);

    form->Image5Click();

    EXPECT_EQ(browser.navigations.back(), kTestMemberPage);
    EXPECT_EQ(text(form->Combo1), "");
    EXPECT_EQ(text(form->Combo2), "测试群");
    EXPECT_EQ(text(form->Combo3), "");
    EXPECT_TRUE(form->Timer3->enabled());
    EXPECT_EQ(form->statusText(), "准备提取 0 %");
    EXPECT_EQ(bar(), 0);
}
