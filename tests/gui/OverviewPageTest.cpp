// The history window's first page, "总览": the groups' table, the people they share, the chart of
// every group and the report.
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "app/MemberHistoryWindow.h"
#include "app/OverviewPanel.h"
#include "app/QuietMembersPanel.h"
#include "core/WorkbookSheets.h"
#include "gui/WindowFixture.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

std::tm day(int d) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = d;
    when.tm_hour = 12;
    when.tm_isdst = -1;
    return when;
}

SnapshotMember member(std::string number, std::string nick, std::string lastSpoke = "2024/01/01") {
    return {std::move(number), std::move(nick), "", "2020/01/01", std::move(lastSpoke), "", "成员"};
}

std::string cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().toStdString() : "";
}

}  // namespace

class OverviewPageTest : public WindowTest {
protected:
    // 读书会: 王五 joins on the 2nd, 李四 leaves on the 8th. 跑步 has 王五 too, and 赵六, who has
    // never spoken. The clock says the 9th.
    MemberHistoryWindow* openWithRuns() {
        MemberHistory history(folder.str());
        const SnapshotMember zhang = member("10001", "张三");
        const SnapshotMember li = member("10002", "李四");
        const SnapshotMember wang = member("10003", "王五");
        EXPECT_TRUE(history.saveRun("318420917", "读书会", day(1), {zhang, li}));
        EXPECT_TRUE(history.saveRun("318420917", "读书会", day(2), {zhang, li, wang}));
        EXPECT_TRUE(history.saveRun("318420917", "读书会", day(8), {zhang, wang}));
        EXPECT_TRUE(history.saveRun("555000111", "跑步", day(3),
                                    {wang, member("10004", "赵六", "-"), member("10005", "钱七")}));
        std::tm now = day(9);
        clock.wallStart = std::mktime(&now);
        open();
        form->action("Mnu_tool_History")->trigger();
        return form->historyWindow();
    }
    fs::path details() const { return folder.path() / pathFromUtf8("QQ群成员详情(Excel)"); }
};

TEST_F(OverviewPageTest, TheFirstPageShowsEveryGroupAndThePeopleTheyShare) {
    MemberHistoryWindow* window = openWithRuns();
    ASSERT_NE(window, nullptr);
    OverviewPanel* overview = window->overview;
    EXPECT_EQ(window->pages->currentWidget(), overview);
    EXPECT_EQ(window->pages->tabText(0).toStdString(), "总览");

    QTableWidget* table = overview->table;
    ASSERT_EQ(table->rowCount(), 2);
    // Sorted by the members, most first: 跑步 has 3, 读书会 2.
    table->sortItems(5, Qt::DescendingOrder);
    EXPECT_EQ(cell(table, 0, 0), "跑步");
    EXPECT_EQ(cell(table, 1, 0), "读书会");
    // 读书会: 2 now, 3 on the 2nd at noon, the latest run at least 7 days back; 王五's join came
    // with that run, so only 李四's leave on the 8th is within the 7 days.
    EXPECT_EQ(cell(table, 1, 3), "2024-03-08 12:00");
    EXPECT_EQ(cell(table, 1, 4), "完整");
    EXPECT_EQ(cell(table, 1, 6), "-1");
    EXPECT_EQ(cell(table, 1, 8), "0");
    EXPECT_EQ(cell(table, 1, 9), "1");
    // 跑步 was first read 6 days back: no change over 7 days; 赵六 never spoke.
    EXPECT_EQ(cell(table, 0, 6), "");
    EXPECT_EQ(cell(table, 0, 10), "1");
    // Sorting the 7-day change puts the group without one first.
    table->sortItems(6, Qt::AscendingOrder);
    EXPECT_EQ(cell(table, 0, 0), "跑步");

    EXPECT_NE(
        overview->peopleNote->text().toStdString().find("去重后共4人，其中1人在两个或更多群里"),
        std::string::npos)
        << overview->peopleNote->text().toStdString();
    auto* show = overview->findChild<QPushButton*>("OverviewShowOverlap1");
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->accessibleName().toStdString(),
              "查看读书会(318420917) 与 跑步(555000111)：共同成员1人");
    show->click();
    auto* shared = overview->findChild<QTableWidget*>("OverlapTable");
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->rowCount(), 1);
    EXPECT_EQ(cell(shared, 0, 0), "10003");
    EXPECT_EQ(cell(shared, 0, 2), "王五");
    EXPECT_EQ(shared->window()->findChild<QLabel*>("OverlapNote"), nullptr);

    // One line for each group on the chart.
    EXPECT_EQ(overview->chartView->chart()->series().size(), 2);

    // A double click opens the group's own pages.
    for (int r = 0; r < table->rowCount(); ++r) {
        if (cell(table, r, 0) == "读书会") {
            emit table->cellDoubleClicked(r, 3);
        }
    }
    EXPECT_EQ(window->groupBox->currentText().toStdString(), "读书会(318420917)");
    EXPECT_EQ(window->pages->currentWidget(), window->changesTable);

    // The quiet list's settings are the overview's too: after 60 days, 张三 and the others are
    // quiet as well.
    window->quietPanel->silentDays->setValue(60);
    window->quietPanel->joinedDays->setValue(30);
    for (int r = 0; r < table->rowCount(); ++r) {
        if (cell(table, r, 0) == "读书会") {
            EXPECT_EQ(cell(table, r, 10), "2");
        }
    }
}

// The overview holds the members' numbers; their names are read when an overlap is opened, and
// where they cannot be, the window lists the numbers and says why.
TEST_F(OverviewPageTest, AnOverlapWhoseMembersCannotBeReadListsTheNumbersAndSaysWhy) {
    MemberHistoryWindow* window = openWithRuns();
    ASSERT_NE(window, nullptr);
    OverviewPanel* overview = window->overview;
    auto* show = overview->findChild<QPushButton*>("OverviewShowOverlap1");
    ASSERT_NE(show, nullptr);
    writeBytes(folder.path() / pathFromUtf8(kHistoryFileName), std::string(3000, '\x01'));
    show->click();
    auto* shared = overview->findChild<QTableWidget*>("OverlapTable");
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->rowCount(), 1);
    EXPECT_EQ(cell(shared, 0, 0), "10003");
    EXPECT_EQ(cell(shared, 0, 2), "");
    auto* note = shared->window()->findChild<QLabel*>("OverlapNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text().toStdString(), "成员历史读不出来：成员历史文件已损坏，这里只列出QQ号。");
}

TEST_F(OverviewPageTest, TheReportGoesToTheDetailsFolderAndIsListed) {
    MemberHistoryWindow* window = openWithRuns();
    ASSERT_NE(window, nullptr);
    OverviewPanel* overview = window->overview;
    EXPECT_EQ(overview->reportsList->count(), 0);
    overview->reportDays->setValue(7);
    overview->reportButton->click();
    ASSERT_EQ(overview->reportsList->count(), 1) << overview->note->text().toStdString();
    const std::string name = overview->reportsList->item(0)->text().toStdString();
    EXPECT_EQ(name, "成员报告 2024-03-02 1200–2024-03-09 1200.xlsx");
    const fs::path report = details() / pathFromUtf8(name);
    ASSERT_TRUE(fs::is_regular_file(report));
    EXPECT_EQ(sheetNames(report), (std::vector<std::string>{"总览", "成员变动", "不活跃成员"}));
    // 读书会 had 3 members at the span's start and 2 at its end; 跑步 was first read within it.
    const std::optional<ReadSheet> groups = readSheet(report, 1);
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->rows.size(), 3u);
    // Each row without its latest read's time, which the sheet holds as a date.
    const auto withoutTime = [&groups](std::size_t row) {
        std::vector<std::string> texts = groups->texts(row, 7);
        texts.erase(texts.begin() + 3);
        return texts;
    };
    EXPECT_EQ(withoutTime(1),
              (std::vector<std::string>{"读书会", "318420917", "", "完整", "3", "2"}));
    EXPECT_EQ(withoutTime(2), (std::vector<std::string>{"跑步", "555000111", "", "完整", "", "3"}));
    const std::optional<ReadSheet> changes = readSheet(report, 2);
    ASSERT_TRUE(changes);
    // The headings, and 李四's leave on the 8th: the span begins on the 2nd at noon, the time of
    // the run that brought 王五, which is not after it.
    ASSERT_EQ(changes->rows.size(), 2u);
    EXPECT_EQ(changes->texts(1, 5)[3], "退出");
    EXPECT_EQ(changes->texts(1, 5)[4], "10002");

    overview->savePictureButton->click();
    EXPECT_TRUE(fs::is_regular_file(details() / pathFromUtf8("成员总览.png")))
        << overview->note->text().toStdString();
}

TEST_F(OverviewPageTest, EveryControlHasANameAScreenReaderReads) {
    MemberHistoryWindow* window = openWithRuns();
    ASSERT_NE(window, nullptr);
    OverviewPanel* overview = window->overview;
    const QWidget* controls[] = {
        overview->table,      overview->chartView,    overview->savePictureButton,
        overview->reportDays, overview->reportButton, overview->reportsList,
        overview->peopleNote};
    for (const QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_FALSE(control->objectName().isEmpty());
        EXPECT_FALSE(control->accessibleName().isEmpty());
    }
}
