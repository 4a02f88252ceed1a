#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <filesystem>

#include "app/HelpCommands.h"
#include "fakes/CountingDisk.h"
#include "gui/WindowFixture.h"
#include "platform/AnsiText.h"
#include "program/GroupListFile.h"
#include "results/ResultStore.h"

namespace fs = std::filesystem;

// The folders a user finds beside the program, by the names other programs read them by.
const char* const kStoreFolders[] = {
    "QQ群成员邮箱",
    "QQ群成员",
    "QQ群成员群名片(昵称)",
    "QQ群成员群名片(昵称)Excel",
    "QQ群成员号码Excel",
    "QQ群成员详情(Excel)",
    "QQ群成员邮箱(不换行格式)",
    "QQ群成员群名片",
    "temp1",
    "temp2",
    "temp3",
};

TEST_F(WindowTest, FirstStartCreatesTheStoreAndShowsTheIdleWindow) {
    open();
    for (const char* name : kStoreFolders) {
        EXPECT_TRUE(fs::is_directory(folder.path() / name)) << name;
    }
    EXPECT_EQ(form->windowTitle().toStdString(), "Orvanta 专业版");
    EXPECT_EQ(form->statusText(), "准备提取 0 %");
    EXPECT_EQ(bar(), 0);
    EXPECT_EQ(form->versionNameBox->text().toStdString(),
              "");  // this system has no Windows version
    for (const QComboBox* combo :
         {form->groupNumberBox, form->groupNameBox, form->memberCountBox}) {
        EXPECT_EQ(combo->count(), 0);
        EXPECT_EQ(text(combo), "");
    }
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(browser.navigations, std::vector<std::string>{kTestMemberPage});
    // Nothing reads or scrolls the page: it tells what changes on it.
    clock.advance(1'000);
    EXPECT_EQ(browser.reads(), 0);
    EXPECT_EQ(browser.scrolls, 0);
    EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::Idle);
}

// What the user sees at start: one row over the page, read left to right, each caption on its
// box's line and before it; the page between that row and the bar; a window of one size.
TEST_F(WindowTest, TheRowOverThePageReadsLeftToRight) {
    open();
    form->show();
    const QWidget* row[] = {form->backPicture,     form->groupNameCaption,   form->groupNameBox,
                            form->groupNumberMark, form->groupNumberCaption, form->groupNumberBox,
                            form->startPicture};
    for (const QWidget* control : row) {
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
    }
    for (std::size_t i = 1; i < std::size(row); ++i) {
        EXPECT_LT(row[i - 1]->x(), row[i]->x()) << row[i]->objectName().toStdString();
    }
    for (const auto& [caption, box] : {std::pair{form->groupNameCaption, form->groupNameBox},
                                       std::pair{form->groupNumberCaption, form->groupNumberBox}}) {
        const int middle = caption->geometry().center().y();
        EXPECT_GE(middle, box->geometry().top()) << caption->text().toStdString();
        EXPECT_LE(middle, box->geometry().bottom()) << caption->text().toStdString();
        EXPECT_EQ(caption->buddy(), box) << caption->text().toStdString();
    }
    EXPECT_TRUE(form->browserView->isVisible());
    for (const QWidget* control : row) {
        EXPECT_LE(control->geometry().bottom(), form->browserView->geometry().top())
            << control->objectName().toStdString();
    }
    EXPECT_TRUE(form->progressBar->isVisible());
    EXPECT_GE(form->progressBar->mapTo(form.get(), QPoint(0, 0)).y(),
              form->browserView->mapTo(form.get(), QPoint(0, form->browserView->height())).y());
    EXPECT_EQ(form->backPicture->toolTip().toStdString(), "返回选择QQ群");

    // The member count, the version and the start picture's two looks stay out of sight.
    for (const QWidget* hidden :
         {static_cast<QWidget*>(form->memberCountMark),
          static_cast<QWidget*>(form->memberCountCaption),
          static_cast<QWidget*>(form->memberCountBox), static_cast<QWidget*>(form->versionNameBox),
          static_cast<QWidget*>(form->startPictureNormal),
          static_cast<QWidget*>(form->startPictureHover)}) {
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    }
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
}

// Every control a user can reach, by the keyboard or the pointer, has a name for a screen reader.
TEST_F(WindowTest, EveryControlAUserCanReachHasAName) {
    open();
    form->show();
    showGroup("123456", "35");
    clock.advance(100);
    int reachable = 0;
    for (QWidget* control :
         form->centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool byKeyboard = control->focusPolicy() != Qt::NoFocus;
        const bool byPointer = control->cursor().shape() == Qt::PointingHandCursor;
        if (!control->isVisible() || !(byKeyboard || byPointer)) {
            continue;
        }
        ++reachable;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr) << control->objectName().toStdString();
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << control->objectName().toStdString();
    }
    EXPECT_GE(reachable, 4);  // the back and start pictures, the name and number boxes
    // The boxes' texts stay their values, as the page reader shows them.
    QAccessibleInterface* numberBox = QAccessible::queryAccessibleInterface(form->groupNumberBox);
    EXPECT_EQ(numberBox->text(QAccessible::Value).toStdString(), "123456");
}

// The names by which screen readers' scripts and the help find the window's controls and menu
// entries, each with what the user reads there.
TEST_F(WindowTest, ControlsAndEntriesKeepTheNamesTheHelpAndScreenReadersUse) {
    open();
    form->show();
    const auto spoken = [](QWidget* control) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        return accessible ? accessible->text(QAccessible::Name).toStdString() : std::string();
    };
    const struct {
        const char* name;
        const char* reads;
        bool shown;
    } controls[] = {
        {"Image5", "返回选择QQ群", true},     {"command1", "开始提取", true},
        {"Combo2", "群名称：", true},         {"Label3", "群名称：", true},
        {"Combo1", "群号码：", true},         {"Label1", "群号码：", true},
        {"ProgressBar1", "提取进度", true},   {"GroupRole", "本账号在本群的身份", true},
        {"Combo3", "成员数(1-500)：", false},
    };
    EXPECT_EQ(form->objectName().toStdString(), "Form1");
    for (const auto& c : controls) {
        auto* control = form->findChild<QWidget*>(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(spoken(control), c.reads) << c.name;
        EXPECT_EQ(control->isVisible(), c.shown) << c.name;
    }
    const struct {
        const char* name;
        const char* caption;
        bool shown;
    } entries[] = {
        {"openemail", "成员邮箱提取结果(txt格式)", true},
        {"openQQhaoExcel_Click", "群名片(昵称)+号码提取结果(Excel格式)", true},
        {"Mnu_Convert", "把邮箱提取结果转换为不分行格式(txt格式)", true},
        {"Mnu_ConvertNickname", "转换邮箱", false},
        {"Mnu_QQhao2Email", "把QQ号码转换成邮箱", false},
        {"Mnu_QQhaoEmail", "打开QQ号码转换的邮箱", false},
        {"end", "退出", true},
        {"Mnu_Speed1", "超速", false},
        {"Mnu_Speed4", "常速", true},
        {"Mnu_Speed7", "超慢", false},
        {"Mnu_tool_ConverTtoMutiLine", "单行(分号分割)->多行", true},
        {"Mnu_tool_split", "邮箱文件分割", true},
        {"Mnu_tool_OpenDetails", "打开成员详情(Excel)", true},
        {"Mnu_tool_Batch", "批量提取QQ群", true},
        {"Mnu_tool_History", "成员历史", true},
        {"content", "内容", true},
        {"About", "关于", true},
    };
    for (const auto& entry : entries) {
        const QAction* action = form->action(entry.name);
        ASSERT_NE(action, nullptr) << entry.name;
        EXPECT_EQ(action->text().toStdString(), entry.caption) << entry.name;
        EXPECT_EQ(action->isVisible(), entry.shown) << entry.name;
    }
}

namespace {

// A menu as the user sees it open: its shown entries' captions, "-" for a separator.
std::vector<std::string> shownCaptions(const QMenu* menu) {
    std::vector<std::string> captions;
    for (const QAction* action : menu->actions()) {
        if (action->isVisible()) {
            captions.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        }
    }
    return captions;
}

}  // namespace

TEST_F(WindowTest, MenusShowTheirCaptions) {
    open();
    std::vector<std::string> menuBar;
    for (const QAction* action : form->menuBar()->actions()) {
        if (action->isVisible()) {
            menuBar.push_back(action->text().remove('&').toStdString());
        }
    }
    // The speed menu under 选项 stays hidden, with its usual speed chosen.
    EXPECT_EQ(menuBar, (std::vector<std::string>{"文件(F)", "工具(T)", "帮助(H)"}));
    EXPECT_FALSE(form->action("Mnu_Setting")->isVisible());
    EXPECT_TRUE(form->action("Mnu_Speed4")->isChecked());

    EXPECT_EQ(shownCaptions(form->menu("wenjian")),
              (std::vector<std::string>{
                  "成员邮箱提取结果(txt格式)", "成员号码提取结果(txt格式)",
                  "群名片(昵称)+号码提取结果(txt格式)", "-", "群名片(昵称)+邮箱提取结果(Excel格式)",
                  "群名片(昵称)+号码提取结果(Excel格式)", "-", "合并成员邮箱提取结果(txt格式)",
                  "打开合并的成员邮箱提取结果", "-", "把邮箱提取结果转换为不分行格式(txt格式)",
                  "打开不换行格式邮箱提取结果", "-", "退出"}));
    EXPECT_EQ(shownCaptions(form->menu("Mnu_tool")),
              (std::vector<std::string>{"邮箱文件排版格式转换", "邮箱文件合并", "邮箱文件分割",
                                        "打开成员详情(Excel)", "批量提取QQ群", "成员历史"}));
    EXPECT_EQ(shownCaptions(form->menu("Mnu_tool_convert")),
              (std::vector<std::string>{"多行->单行(分号分割)", "单行(分号分割)->多行"}));
    EXPECT_EQ(shownCaptions(form->menu("help")),
              (std::vector<std::string>{"内容", "-", "联系我们", "邮件订阅", "更多软件", "-",
                                        "官方网站", "关于"}));
}

TEST_F(WindowTest, SecondStartLeavesTheStoreAlone) {
    open();
    form->close();
    const fs::path kept = folder.path() / "QQ群成员邮箱" / "a群(1)成员QQ邮箱.txt";
    // Stands for a result of an earlier run; its bytes must survive the second start.
    ASSERT_TRUE(writeAnsiFile(kept, "1@qq.com\r\n"));
    // A plain file where a folder belongs is not replaced.
    fs::remove(folder.path() / "QQ群成员");
    ASSERT_TRUE(writeAnsiFile(folder.path() / "QQ群成员", "not a folder"));

    open();
    EXPECT_EQ(readBytes(kept), "1@qq.com\r\n");
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "QQ群成员"));
    // Closing removed temp3, so finding it again shows that the second start still made its
    // folders although a plain file held the place of one of them.
    EXPECT_TRUE(fs::is_directory(folder.path() / "temp3"));
}

TEST_F(WindowTest, SavedGroupListFillsTheListsButNotTheBoxes) {
    ASSERT_TRUE(
        writeAnsiFile(folder.path() / "Wodequn.txt", "群甲|111|35\r\n群乙|222\r\n|333|\r\n"));
    open();
    // Each field goes to its own list, and a missing field adds no item while an empty one adds an
    // empty item. "群乙|222" has no third field, so the counts are "35" and "", and the second count
    // comes from the third row.
    EXPECT_EQ(list(form->groupNameBox), (std::vector<std::string>{"群甲", "群乙", ""}));
    EXPECT_EQ(list(form->groupNumberBox), (std::vector<std::string>{"111", "222", "333"}));
    EXPECT_EQ(list(form->memberCountBox), (std::vector<std::string>{"35", ""}));
    EXPECT_EQ(text(form->groupNumberBox), "");
    EXPECT_EQ(text(form->groupNameBox), "");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(WindowTest, MissingListAtARootFolderIsReported) {
    // An application folder that ends in a separator is a root folder.
    open(folder.str() + "/");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "没有找到文件");
    EXPECT_EQ(dialogs.shown[0].caption, "Orvanta 专业版");
}

// Differs from the test above only in the folder's missing trailing separator; the list file is
// absent in both.
TEST_F(WindowTest, MissingListElsewhereIsNotReported) {
    open();
    EXPECT_TRUE(dialogs.shown.empty());
}

// Closing by the menu and by the close box end the same way.
class ShutdownTest : public WindowTest, public ::testing::WithParamInterface<bool> {};

// The three staging folders cover three cases: temp1 holds an ordinary file, temp2 a read-only
// one, and temp3 is already gone. None may keep the others from being removed.
TEST_P(ShutdownTest, SavesTheListThenRemovesTheStagingFolders) {
    const bool byMenu = GetParam();
    const std::string list = "群甲|111|35\r\n群乙|222|40\r\n";
    ASSERT_TRUE(writeAnsiFile(folder.path() / "Wodequn.txt", list));
    open();
    ASSERT_TRUE(writeAnsiFile(folder.path() / "temp1" / "staged.txt", "x"));
    ASSERT_TRUE(writeAnsiFile(folder.path() / "temp2" / "locked.txt", "x"));
    // Windows refuses to delete a read-only file until that attribute is cleared; on POSIX systems
    // the folder's permissions decide instead.
    fs::permissions(folder.path() / "temp2" / "locked.txt", fs::perms::owner_read);
    fs::remove_all(folder.path() / "temp3");  // removed by the user while the program ran
    // This dialog has no parent, so Qt does not hide it along with the main window; the shutdown
    // itself has to close it.
    QDialog about;
    about.show();

    if (byMenu) {
        form->action("end")->trigger();
    } else {
        form->close();
    }

    // The list was loaded at the start and is written back at the end, so equal bytes show that
    // nothing is lost or reordered on the way.
    EXPECT_EQ(readBytes(folder.path() / "Wodequn.txt"), encodeAnsi(list));
    for (const char* staging : {"temp1", "temp2", "temp3"}) {
        EXPECT_FALSE(fs::exists(folder.path() / staging)) << staging;
    }
    EXPECT_TRUE(fs::is_directory(folder.path() / "QQ群成员邮箱"));
    EXPECT_FALSE(about.isVisible());
    // Nothing reads or scrolls the page any more.
    const int reads = browser.titleReads;
    // At one read per 100 ms, a page reader still running would add about 100 reads in this time.
    clock.advance(10'000);
    EXPECT_EQ(browser.titleReads, reads);
    EXPECT_EQ(browser.scrolls, 0);
}

// Bool() yields false and then true, so the close box is tested first and the menu second.
INSTANTIATE_TEST_SUITE_P(ByMenuAndByCloseBox, ShutdownTest, ::testing::Bool());

// The start adds to the number list alone, so the saved row has an empty name and an empty count
// around the number.
TEST_F(WindowTest, ARunAddsItsNumberToTheSavedList) {
    open();
    showGroup("123456");
    clock.advance(100);
    form->startCommand();
    form->close();
    EXPECT_EQ(readBytes(folder.path() / "Wodequn.txt"), "|123456|\r\n");
}

// The list is on disk as soon as a start changes the number history, with the window still open,
// as after a kill -9; a start that leaves the history as it was does not write it. (The run
// a start begins may write its own files meanwhile.)
TEST_F(WindowTest, AStartThatChangesTheNumberHistorySavesTheListAtOnce) {
    ASSERT_TRUE(writeAnsiFile(folder.path() / "Wodequn.txt", "群甲|111|35\r\n"));
    const fs::path list = folder.path() / "Wodequn.txt";
    {
        // The counter exists before open(), so the zero below covers the start of the program as
        // well as the refused click.
        CountingDisk disk;
        open();
        // Not logged in: the start is refused and the history stays.
        browser.url = kTestMemberPage;
        QTest::mouseClick(form->startPicture, Qt::LeftButton);
        clock.advance(1);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(disk.openingsIn(folder.path()), 0) << disk.opened();
    }

    showGroup("123456");
    clock.advance(100);
    QTest::mouseClick(form->startPicture, Qt::LeftButton);
    // Read without moving the clock, so the list must have been written during the click. The new
    // number goes to the front of the number list while names and counts keep their places: 群甲 and
    // 35 now stand beside 123456, and 111 moves to the second row.
    EXPECT_EQ(readBytes(list), encodeAnsi("群甲|123456|35\r\n|111|\r\n"));

    // The same number again, by the Enter key: the history is as it was.
    {
        // A fresh counter starts at zero and lives for this one key press, so the writes of the
        // click before it are not counted.
        CountingDisk disk;
        QTest::keyClick(focusOnNumberBox(*form), Qt::Key_Return);
        EXPECT_EQ(disk.openingsIn(folder.path()), 0) << disk.opened();
    }
    showGroup("111");
    clock.advance(100);
    QTest::keyClick(focusOnNumberBox(*form), Qt::Key_Return);
    // A number already in the history moves to the front and is not added twice, so there are
    // still two rows.
    EXPECT_EQ(readBytes(list), encodeAnsi("群甲|111|35\r\n|123456|\r\n"));
}

// The number list decides how many rows are saved. This file gives a name but no number, so the
// name is not written back. file_size() throws for a missing file, so the check also needs the
// file to exist.
TEST_F(WindowTest, EmptyNumberListSavesAnEmptyFile) {
    ASSERT_TRUE(writeAnsiFile(folder.path() / "Wodequn.txt", "群甲\r\n"));
    open();
    form->close();
    EXPECT_EQ(fs::file_size(folder.path() / "Wodequn.txt"), 0u);
}

TEST_F(WindowTest, StartPictureShowsItsHoverLookUntilThePointerCrossesTheBareWindow) {
    open();
    form->show();
    // QPixmap has no equality operator, so the pictures are compared as images, pixel by pixel.
    const auto looks = [&](const QLabel* image) {
        return form->startPicture->pixmap().toImage() == image->pixmap().toImage();
    };
    ASSERT_FALSE(looks(form->startPictureHover));
    // sendEvent() delivers the move to the given widget before it returns, so the look can be
    // checked on the next line and the real pointer plays no part.
    auto move = [&](QWidget* target, QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    move(form->startPicture, {5, 5});
    EXPECT_TRUE(looks(form->startPictureHover));
    move(form->browserView, {50, 50});  // onto the browser: the look stays
    EXPECT_TRUE(looks(form->startPictureHover));
    move(form->centralWidget(), {2, 2});  // the bare window
    EXPECT_TRUE(looks(form->startPictureNormal));
}

// Each File and Tools entry reaches its command: the folder viewers open their folder, the
// other commands answer with their first box or file picker.
TEST_F(WindowTest, FileAndToolsEntriesRunTheirCommands) {
    open();
    // An empty launched or shown skips that check, while picker is compared in each row, so a file
    // picker that opens unasked fails the test. The expected boxes rely on the fresh store: its
    // folders hold no files, and nothing has been merged or converted.
    const struct {
        const char* name;
        std::string launched;
        std::string shown;
        bool picker;
    } cases[] = {
        {"openemail", "QQ群成员邮箱", "", false},
        {"openQQ", "QQ群成员", "", false},
        {"openQQnickname", "QQ群成员群名片(昵称)", "", false},
        {"openQQnicknameExcel", "QQ群成员群名片(昵称)Excel", "", false},
        {"openQQhaoExcel_Click", "QQ群成员号码Excel", "", false},
        {"MnuHebing", "", "文件夹中没有文件", false},
        {"Mnu_HebingEmail", "", "尚未合并", false},
        {"Mnu_Convert", "", "文件夹中没有文件", false},
        {"Mnu_OpenBuhuanhang", "", "尚未转换", false},
        {"Mnu_tool_ConverTtoSingleLine", "", "", true},
        {"Mnu_tool_ConverTtoMutiLine", "", "", true},
        {"Mnu_tool_Merger", "", "", true},
        {"Mnu_tool_split", "", "", true},
        {"Mnu_tool_OpenDetails", "QQ群成员详情(Excel)", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves all the rows, so the records are emptied first; otherwise the counts
        // of one would take in earlier commands.
        launcher.launches.clear();
        dialogs.shown.clear();
        dialogs.pickerCaptions.clear();
        form->action(c.name)->trigger();
        if (!c.launched.empty()) {
            ASSERT_EQ(launcher.launches.size(), 1u);
            // The target is searched and not compared whole, because it carries more than the
            // folder's name.
            EXPECT_NE(launcher.launches[0].target.find(c.launched), std::string::npos);
        }
        if (!c.shown.empty()) {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].text, c.shown);
        }
        EXPECT_EQ(dialogs.pickerCaptions.size(), c.picker ? 1u : 0u);
    }
}

TEST_F(WindowTest, HelpEntriesRunTheirCommands) {
    open();
    // The first entry opens the document as a plain file; the others need a URL, since a part such
    // as #contact has no meaning in a file path.
    const struct {
        const char* name;
        FakeLauncher::Launch launch;
    } cases[] = {
        // The help document lies beside the program, which is not where the results go once
        // the program is installed.
        {"content", {"file", programFolder.str() + "/help.html", {}}},
        {"MenuContact", {"url", "file://" + programFolder.str() + "/help.html#contact", {}}},
        {"MenuSubscribe", {"url", "file://" + programFolder.str() + "/help.html#subscribe", {}}},
        {"MenuSoft", {"url", "file://" + programFolder.str() + "/help.html#products", {}}},
        {"mnuwebsite", {"url", "file://" + programFolder.str() + "/help.html#website", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.launches.clear();
        form->action(c.name)->trigger();
        // Comparing the whole list checks kind, target and arguments together, and also that the
        // entry launched exactly once.
        EXPECT_EQ(launcher.launches, std::vector<FakeLauncher::Launch>{c.launch});
    }
    // This entry launches nothing but shows a box of the program's own, so it is checked outside
    // the table, with a null check before the box is used.
    form->action("About")->trigger();
    ASSERT_NE(form->helpCommands().aboutBox(), nullptr);
    EXPECT_TRUE(form->helpCommands().aboutBox()->isVisible());
}
