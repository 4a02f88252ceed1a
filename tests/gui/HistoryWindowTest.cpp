// Tools → 成员历史: the history's groups and runs, the changes between two runs, and their
// workbook.
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <functional>

#include "app/MemberHistoryWindow.h"
#include "app/QuietMembersPanel.h"
#include "core/WorkbookSheets.h"
#include "gui/WindowFixture.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Saves dated runs of two groups into a temporary history, opens the window from its menu action
// and checks what its labels, tables and files then say. Most tests follow one path: open()
// creates the form, runs go into the store, openHistory() loads them, and pickGroup() fills the
// two run boxes whose choice decides the table, the summary and the workbook's path. The form and
// the saved runs share the fixture's folder, so runs have to be in it before the window is opened
// or opened again. A second tab, the quiet members' panel, works from the picked group's latest
// run and has its own settings and save button.
std::tm day(int d) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = d;
    when.tm_hour = 12;
    return when;
}

// The two dates are when the member joined and last spoke. They are the same for everyone made
// here, so runs differ by number, nick and card alone. The last field, the role, stays empty,
// which is what the test of a run without roles relies on.
SnapshotMember member(std::string number, std::string nick, std::string card = "") {
    return {
        std::move(number), std::move(nick), std::move(card), "2020/01/01", "2024/01/01", "", ""};
}

Strings items(const QComboBox* box) {
    Strings texts;
    for (int i = 0; i < box->count(); ++i) {
        texts.push_back(box->itemText(i).toStdString());
    }
    return texts;
}

// A cell without an item reads as an empty text, so the expected rows need not tell a missing cell
// from a blank one.
Strings row(const QTableWidget* table, int r) {
    Strings texts;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->item(r, c);
        texts.push_back(item ? item->text().toStdString() : "");
    }
    return texts;
}

}  // namespace

class HistoryWindowTest : public WindowTest {
protected:
    // Three runs of 读书会 (a member joins, one leaves, one renames) and one of 摄影爱好者.
    void saveRuns() {
        MemberHistory history(folder.str());
        const SnapshotMember zhang = member("10001", "张三", "三哥");
        const SnapshotMember li = member("10002", "李四");
        ASSERT_TRUE(history.saveRun("318420917", "读书会", day(1), {zhang, li}));
        ASSERT_TRUE(
            history.saveRun("318420917", "读书会", day(2), {zhang, li, member("10003", "王五")}));
        ASSERT_TRUE(history.saveRun("318420917", "读书会", day(3),
                                    {member("10001", "张三", "老张"), member("10003", "王五")}));
        ASSERT_TRUE(history.saveRun("880011223", "摄影爱好者", day(2), {li}));
    }
    MemberHistoryWindow* openHistory() {
        form->action("Mnu_tool_History")->trigger();
        return form->historyWindow();
    }
    void pickGroup(MemberHistoryWindow* window, const std::string& text) {
        window->groupBox->setCurrentIndex(window->groupBox->findText(QString::fromStdString(text)));
    }
};

TEST_F(HistoryWindowTest, ListsEachGroupWithItsRunsAndShowsTheLatestChanges) {
    open();
    saveRuns();
    MemberHistoryWindow* window = openHistory();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(form->action("Mnu_tool_History")->text().toStdString(), "成员历史");
    EXPECT_EQ(window->windowTitle().toStdString(), "成员历史");
    // 读书会 was saved first and holds the newest run, yet it comes second, so neither of these
    // decides the order.
    EXPECT_EQ(items(window->groupBox), (Strings{"摄影爱好者(880011223)", "读书会(318420917)"}));

    pickGroup(window, "读书会(318420917)");
    const Strings runs = {"2024-03-01 12:00（2人）", "2024-03-02 12:00（3人）",
                          "2024-03-03 12:00（2人）"};
    // Both boxes list the runs oldest first, so index 0 is the first run and index 2 the latest.
    EXPECT_EQ(items(window->fromBox), runs);
    EXPECT_EQ(items(window->toBox), runs);
    // The two latest runs at first.
    EXPECT_EQ(window->fromBox->currentIndex(), 1);
    EXPECT_EQ(window->toBox->currentIndex(), 2);
    // From the second run to the third, 10002 is gone and 10001 has a new card. 10003 is in both
    // and is not counted.
    EXPECT_EQ(window->summary->text().toStdString(),
              "从2024-03-02 12:00至2024-03-03 12:00：新加入0人，退出1人，群名片或昵称改变1人。");
    ASSERT_EQ(window->changesTable->rowCount(), 2);
    // The columns are kind, number, card, nick, joining date, last message, then the former card
    // and nick. The last two are filled for a rename and stay empty for a member who left.
    EXPECT_EQ(row(window->changesTable, 0),
              (Strings{"退出", "10002", "", "李四", "2020/01/01", "2024/01/01", "", ""}));
    EXPECT_EQ(row(window->changesTable, 1), (Strings{"改名", "10001", "老张", "张三", "2020/01/01",
                                                     "2024/01/01", "三哥", "张三"}));
    EXPECT_TRUE(window->saveButton->isEnabled());

    // Any two runs, either way round.
    window->fromBox->setCurrentIndex(2);
    window->toBox->setCurrentIndex(0);
    // Backwards, the roles swap: 10002, missing from the third run, counts as joined, and 10003,
    // missing from the first, as having left. The rename of 10001 counts in both directions.
    EXPECT_EQ(window->summary->text().toStdString(),
              "从2024-03-03 12:00至2024-03-01 12:00：新加入1人，退出1人，群名片或昵称改变1人。");
    // The same run on both sides must also clear the rows of the earlier comparison, or the table
    // would contradict the summary.
    window->toBox->setCurrentIndex(2);
    EXPECT_EQ(window->summary->text().toStdString(), "请选择两次不同的提取。");
    EXPECT_EQ(window->changesTable->rowCount(), 0);
    EXPECT_FALSE(window->saveButton->isEnabled());

    // A group with one run has nothing to compare yet.
    pickGroup(window, "摄影爱好者(880011223)");
    EXPECT_EQ(items(window->fromBox), Strings{"2024-03-02 12:00（1人）"});
    EXPECT_NE(window->summary->text().toStdString().find("只有一次提取记录"), std::string::npos);
    EXPECT_FALSE(window->saveButton->isEnabled());
}

TEST_F(HistoryWindowTest, SavesTheChangesShownAsAWorkbookInTheDetailsFolder) {
    open();
    saveRuns();
    MemberHistoryWindow* window = openHistory();
    pickGroup(window, "读书会(318420917)");
    window->fromBox->setCurrentIndex(0);
    window->toBox->setCurrentIndex(2);
    // The file name carries the group and both runs, so workbooks of different comparisons do not
    // overwrite one another. The times lose their colon, which Windows does not allow in file
    // names: 12:00 becomes 1200.
    const fs::path expected = folder.path() / "QQ群成员详情(Excel)" /
                              pathFromUtf8(
                                  "成员变动 读书会(318420917) 2024-03-01 1200 至 "
                                  "2024-03-03 1200.xlsx");
    EXPECT_EQ(pathFromUtf8(window->workbookPath()), expected);
    window->saveButton->click();

    const auto sheet = readSheet(expected, 1);
    ASSERT_TRUE(sheet) << window->note->text().toStdString();
    EXPECT_EQ(sheet->name, "成员变动");
    // The sheet has one heading row above the changes, so table row r is sheet row r + 1.
    ASSERT_EQ(sheet->rows.size(), 1u + window->changesTable->rowCount());
    for (int r = 0; r < window->changesTable->rowCount(); ++r) {
        const Strings shown = row(window->changesTable, r);
        // Compares the first four columns: kind, number, card and nick.
        EXPECT_EQ(sheet->texts(r + 1, 4), Strings(shown.begin(), shown.begin() + 4));
    }
    EXPECT_EQ(window->note->text().toStdString(), "成员变动已保存到：" + utf8FromPath(expected));
    // The outcome is told in the window's note; no message box may open for it.
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(HistoryWindowTest, AChangesWorkbookThatCannotBeWrittenSaysWhyAndLeavesWhatIsInTheWay) {
    open();
    saveRuns();
    MemberHistoryWindow* window = openHistory();
    pickGroup(window, "读书会(318420917)");
    const fs::path inTheWay = pathFromUtf8(window->workbookPath());
    // A folder with the workbook's own name makes the write fail on any platform without touching
    // permissions. The call creates the parent folder too, so a missing parent cannot be the
    // cause.
    fs::create_directories(inTheWay);
    window->saveButton->click();

    EXPECT_EQ(window->note->text().toStdString(),
              "成员变动工作簿未能写入：同名的文件夹占着它的位置");
    EXPECT_TRUE(fs::is_directory(inTheWay));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(HistoryWindowTest, ServesTheKeyboardAndNamesEveryControlForScreenReaders) {
    open();
    saveRuns();
    MemberHistoryWindow* window = openHistory();
    pickGroup(window, "读书会(318420917)");
    // Members quiet for a day, so that the list can be saved.
    window->quietPanel->silentDays->setValue(1);
    window->pages->setCurrentWidget(window->changesTable);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->groupBox->setFocus();

    // The tab bar of the window's pages comes before the page shown, the changes.
    const std::vector<QWidget*> order = {window->groupBox,     window->fromBox,
                                         window->toBox,        window->pages->findChild<QTabBar*>(),
                                         window->changesTable, window->saveButton,
                                         window->closeButton};
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "Tab " << i;
    }
    // On the quiet members' page, its settings, its list and its button follow one another.
    window->pages->setCurrentWidget(window->quietPanel);
    const std::vector<QWidget*> quietOrder = {
        window->quietPanel->silentDays, window->quietPanel->joinedDays, window->quietPanel->table,
        window->quietPanel->saveButton};
    window->quietPanel->silentDays->setFocus();
    for (std::size_t i = 1; i < quietOrder.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), quietOrder[i]) << "Tab " << i;
    }
    for (QWidget* control : quietOrder) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << control->objectName().toStdString();
    }
    for (QWidget* control : order) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << control->objectName().toStdString();
    }
    EXPECT_EQ(window->changesTable->accessibleDescription(), window->summary->text());
    EXPECT_EQ(window->quietPanel->table->accessibleDescription(),
              window->quietPanel->count->text());
    // Enter in a setting takes the days and saves nothing.
    QTest::keyClick(window->quietPanel->silentDays, Qt::Key_Return);
    EXPECT_FALSE(fs::exists(pathFromUtf8(window->workbookPath())));

    // Enter presses the default button, wherever the focus is among the choices.
    window->pages->setCurrentWidget(window->changesTable);
    window->toBox->setFocus();
    EXPECT_TRUE(window->saveButton->isDefault());
    QTest::keyClick(window->toBox, Qt::Key_Return);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return fs::exists(pathFromUtf8(window->workbookPath())); }, 5000));

    QPointer<MemberHistoryWindow> alive = window;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive || alive->isHidden(); }, 5000));
    EXPECT_EQ(form->historyWindow(), nullptr);
}

TEST_F(HistoryWindowTest, WithoutAHistoryItSaysHowOneComesAboutAndOffersNothing) {
    open();
    MemberHistoryWindow* window = openHistory();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->note->text().toStdString().find("还没有成员历史"), std::string::npos);
    EXPECT_FALSE(window->groupBox->isEnabled());
    EXPECT_FALSE(window->fromBox->isEnabled());
    EXPECT_FALSE(window->saveButton->isEnabled());
    // Looking at a missing history must not create the file.
    EXPECT_FALSE(fs::exists(folder.path() / pathFromUtf8(kHistoryFileName)));

    // Opened again after a run, the window shows the history as it is now.
    saveRuns();
    // The same window object is reused, so its boxes have to be filled again on opening: from no
    // groups to the two that saveRuns() stores.
    EXPECT_EQ(openHistory(), window);
    EXPECT_EQ(window->groupBox->count(), 2);
    EXPECT_TRUE(window->groupBox->isEnabled());
    EXPECT_TRUE(window->fromBox->isEnabled());
}

TEST_F(HistoryWindowTest, ADamagedHistorySaysSoAndIsLeftAsItIs) {
    open();
    const fs::path store = folder.path() / pathFromUtf8(kHistoryFileName);
    const std::string garbage(3000, '\x01');
    writeBytes(store, garbage);
    MemberHistoryWindow* window = openHistory();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->note->text().toStdString(), "成员历史读不出来：成员历史文件已损坏");
    EXPECT_FALSE(window->groupBox->isEnabled());
    EXPECT_FALSE(window->saveButton->isEnabled());
    // Compared byte for byte: opening the window neither repairs nor replaces a store it cannot
    // read.
    EXPECT_EQ(readBytes(store), garbage);
}

namespace {

// Card and nick are built from the number, so an expected row can be written from the number
// alone. The role is the last field of the member.
SnapshotMember quietOne(const std::string& number, std::string role, std::string joined,
                        std::string lastSpoke) {
    return {number, "昵称" + number, "名片" + number, std::move(joined), std::move(lastSpoke),
            "",     std::move(role)};
}

// Reads the first column through the model, in the order shown, because this table is a view
// without items of its own.
Strings listed(const QuietMembersPanel* panel) {
    Strings numbers;
    for (int r = 0; r < panel->table->model()->rowCount(); ++r) {
        numbers.push_back(panel->table->model()->index(r, 0).data().toString().toStdString());
    }
    return numbers;
}

}  // namespace

// "不活跃成员" goes by the group's latest run, counted to its day (2024-03-03): the owner and the
// admins are never listed, newcomers are spared, and the list follows the settings at once.
TEST_F(HistoryWindowTest, TheQuietMembersOfTheLatestRunFollowTheSettingsAndAreSavedAsBothFiles) {
    open();
    MemberHistory history(folder.str());
    ASSERT_TRUE(history.saveRun("318420917", "读书会", day(1), {member("1", "早先")}));
    ASSERT_TRUE(history.saveRun(
        "318420917", "读书会", day(3),
        {quietOne("10001", "群主", "2012年5月以前", "-"),
         quietOne("10002", "管理员", "2020/01/01", "2023/01/01"),
         quietOne("10003", "成员", "2020/01/01", "2023/09/05"),
         quietOne("10004", "成员", "2024/02/01", "-"), quietOne("10005", "成员", "2024/02/20", "-"),
         quietOne("10006", "成员", "2020/01/01", "2024/03/01")}));
    MemberHistoryWindow* window = openHistory();
    ASSERT_NE(window, nullptr);
    QuietMembersPanel* panel = window->quietPanel;
    EXPECT_EQ(panel->title().toStdString(), "不活跃成员");
    EXPECT_NE(panel->note->text().toStdString().find("2024-03-03 12:00"), std::string::npos);
    EXPECT_NE(panel->note->text().toStdString().find("不会移出任何成员"), std::string::npos);
    EXPECT_EQ(panel->silentDays->value(), 180);
    EXPECT_EQ(panel->joinedDays->value(), 30);
    // 10003 last spoke 180 days before the run; 10004 never spoke and joined 31 days before it.
    EXPECT_EQ(listed(panel), (Strings{"10004", "10003"}));
    EXPECT_EQ(panel->count->text().toStdString(), "共2人。");

    panel->silentDays->setValue(181);
    EXPECT_EQ(listed(panel), Strings{"10004"});
    panel->joinedDays->setValue(12);
    EXPECT_EQ(listed(panel), (Strings{"10004", "10005"}));
    EXPECT_EQ(panel->count->text().toStdString(), "共2人。");
    EXPECT_EQ(panel->table->model()->index(1, 3).data().toString().toStdString(), "成员");

    const fs::path details = folder.path() / "QQ群成员详情(Excel)";
    const fs::path list =
        details / pathFromUtf8("不活跃成员 读书会(318420917) 2024-03-03 1200.txt");
    const fs::path book =
        details / pathFromUtf8("不活跃成员 读书会(318420917) 2024-03-03 1200.xlsx");
    EXPECT_EQ(pathFromUtf8(panel->savePath(".txt")), list);
    panel->saveButton->click();
    EXPECT_EQ(readBytes(list), "10004\r\n10005\r\n\r\n");
    const auto sheet = readSheet(book, 1);
    ASSERT_TRUE(sheet) << panel->saved->text().toStdString();
    EXPECT_EQ(sheet->name, "不活跃成员");
    ASSERT_EQ(sheet->rows.size(), 3u);
    EXPECT_EQ(sheet->texts(1, 4), (Strings{"10004", "名片10004", "昵称10004", "成员"}));
    EXPECT_EQ(sheet->at(1, 5).text, "-");
    EXPECT_EQ(sheet->at(1, 7).number, 31);
    EXPECT_EQ(panel->saved->text().toStdString(),
              "名单已保存到：" + utf8FromPath(list) + "，" + utf8FromPath(book));
    EXPECT_TRUE(dialogs.shown.empty());

    // No one quiet: nothing to save.
    panel->joinedDays->setValue(5000);
    EXPECT_EQ(panel->count->text().toStdString(), "共0人。");
    EXPECT_FALSE(panel->saveButton->isEnabled());
}

// A run kept before roles were read cannot leave out the owner and the admins, and says so; the
// list of a group follows the group picked.
// The thresholds the user set are there again when the window opens next, in this run of the
// program and in the next one.
TEST_F(HistoryWindowTest, TheQuietListKeepsItsThresholds) {
    open();
    saveRuns();
    MemberHistoryWindow* window = openHistory();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->quietPanel->silentDays->value(), 180);
    EXPECT_EQ(window->quietPanel->joinedDays->value(), 30);
    window->quietPanel->silentDays->setValue(60);
    window->quietPanel->joinedDays->setValue(7);
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "in the same run");
        if (restarted) {
            open();
        }
        window = openHistory();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->quietPanel->silentDays->value(), 60);
        EXPECT_EQ(window->quietPanel->joinedDays->value(), 7);
        window->close();
    }
    EXPECT_EQ(readBytes(folder.path() / pathFromUtf8("批量提取设置.txt")),
              "groups=\r\nrepeatHours=0\r\npauseSeconds=5\r\nquietSilentDays=60\r\n"
              "quietJoinedDays=7\r\n");
}

// A run kept before roles were read cannot leave out the owner and the admins, and says so; the
// list of a group follows the group picked.
TEST_F(HistoryWindowTest, TheQuietListOfARunWithoutRolesWarnsThatAdminsMayBeAmongThem) {
    open();
    saveRuns();
    MemberHistoryWindow* window = openHistory();
    pickGroup(window, "摄影爱好者(880011223)");
    QuietMembersPanel* panel = window->quietPanel;
    EXPECT_NE(panel->note->text().toStdString().find("名单里可能有管理员"), std::string::npos);
    // 李四 last spoke on 2024-01-01, 61 days before 2024-03-02.
    panel->silentDays->setValue(61);
    EXPECT_EQ(listed(panel), Strings{"10002"});
    // Both members of 读书会's latest run spoke 62 days before it; they keep the run's order.
    pickGroup(window, "读书会(318420917)");
    // The 61 days set for the other group stay in force; back at the default of 180, nobody here
    // would be listed.
    EXPECT_EQ(listed(panel), (Strings{"10003", "10001"}));
}

// The store changed under the open window: the list of the group picked next cannot be read,
// and the note says why.
TEST_F(HistoryWindowTest, AQuietListWhoseRunCannotBeReadSaysWhy) {
    const fs::path store = folder.path() / pathFromUtf8(kHistoryFileName);
    const struct {
        const char* what;
        std::function<void()> change;
        std::string note;
    } cases[] = {
        {"damaged", [&] { writeBytes(store, std::string(3000, '\x01')); },
         "成员历史读不出来：成员历史文件已损坏，列不出不活跃的成员。"},
        {"gone", [&] { fs::remove(store); }, "还没有成员历史，列不出不活跃的成员。"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* end : {"", "-wal", "-shm"}) {
            fs::remove(folder.path() / pathFromUtf8(kHistoryFileName + std::string(end)));
        }
        saveRuns();
        MemberHistoryWindow* window = openHistory();
        ASSERT_NE(window, nullptr);
        pickGroup(window, "摄影爱好者(880011223)");
        QuietMembersPanel* panel = window->quietPanel;
        ASSERT_TRUE(panel->silentDays->isEnabled());
        c.change();
        pickGroup(window, "读书会(318420917)");
        EXPECT_EQ(panel->note->text().toStdString(), c.note);
        EXPECT_TRUE(listed(panel).empty());
        EXPECT_FALSE(panel->silentDays->isEnabled());
        EXPECT_FALSE(panel->saveButton->isEnabled());
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(HistoryWindowTest, AQuietListThatCannotBeWrittenSaysWhy) {
    open();
    saveRuns();
    MemberHistoryWindow* window = openHistory();
    pickGroup(window, "读书会(318420917)");
    QuietMembersPanel* panel = window->quietPanel;
    panel->silentDays->setValue(1);
    // A click on a disabled button does nothing, so the test needs someone on the list first; both
    // members have been silent for 62 days.
    ASSERT_TRUE(panel->saveButton->isEnabled());
    fs::create_directories(pathFromUtf8(panel->savePath(".txt")));
    panel->saveButton->click();
    EXPECT_EQ(panel->saved->text().toStdString(), "名单未能写入：同名的文件夹占着它的位置");
    // When the text list fails, no workbook is left behind on its own.
    EXPECT_FALSE(fs::exists(pathFromUtf8(panel->savePath(".xlsx"))));
}
