// The history window's charts of a group and its search for a member across every group.
#include <QAccessible>
#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "app/HistoryCharts.h"
#include "app/MemberHistoryWindow.h"
#include "app/MemberSearchPanel.h"
#include "core/WorkbookSheets.h"
#include "gui/WindowFixture.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

std::tm day(int d) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = d;
    when.tm_hour = 12;
    return when;
}

SnapshotMember member(std::string number, std::string nick, std::string card = "") {
    return {
        std::move(number), std::move(nick), std::move(card), "2020/01/01", "2024/01/01", "", ""};
}

Strings row(const QTableWidget* table, int r) {
    Strings texts;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->item(r, c);
        texts.push_back(item ? item->text().toStdString() : "");
    }
    return texts;
}

template <typename Series>
Series* seriesOf(const QChartView* view) {
    const QList<QAbstractSeries*> all = view->chart()->series();
    return all.size() == 1 ? qobject_cast<Series*>(all.front()) : nullptr;
}

std::vector<double> valuesOf(const QBarSet* set) {
    std::vector<double> values;
    for (int i = 0; i < set->count(); ++i) {
        values.push_back(set->at(i));
    }
    return values;
}

}  // namespace

class HistoryPagesTest : public WindowTest {
protected:
    // 读书会: 王五 joins on day 2; on day 3 李四 leaves and 张三 takes a new card. 李四 is in
    // 摄影爱好者 too.
    MemberHistoryWindow* openWithRuns() {
        open();
        MemberHistory history(folder.str());
        const SnapshotMember zhang = member("10001", "张三", "三哥");
        const SnapshotMember li = member("10002", "李四");
        EXPECT_TRUE(history.saveRun("318420917", "读书会", day(1), {zhang, li}));
        EXPECT_TRUE(
            history.saveRun("318420917", "读书会", day(2), {zhang, li, member("10003", "王五")}));
        EXPECT_TRUE(history.saveRun("318420917", "读书会", day(3),
                                    {member("10001", "张三", "老张"), member("10003", "王五")}));
        EXPECT_TRUE(history.saveRun("880011223", "摄影爱好者", day(2), {li}));
        form->action("Mnu_tool_History")->trigger();
        MemberHistoryWindow* window = form->historyWindow();
        if (window) {
            window->groupBox->setCurrentIndex(window->groupBox->findText("读书会(318420917)"));
        }
        return window;
    }
    fs::path details() const { return folder.path() / pathFromUtf8("QQ群成员详情(Excel)"); }
};

TEST_F(HistoryPagesTest, ChartsTheGroupsMembersAndItsJoinsAndLeavesAndHoveringARunNamesIt) {
    MemberHistoryWindow* window = openWithRuns();
    ASSERT_NE(window, nullptr);
    HistoryCharts* charts = window->charts;
    window->pages->setCurrentWidget(charts);

    auto* line = seriesOf<QLineSeries>(charts->membersView);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->count(), 3);
    EXPECT_EQ((std::vector<double>{line->at(0).y(), line->at(1).y(), line->at(2).y()}),
              (std::vector<double>{2, 3, 2}));
    EXPECT_LT(line->at(0).x(), line->at(1).x());
    auto* bars = seriesOf<QBarSeries>(charts->changesView);
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->barSets()[0]->label().toStdString(), "新加入");
    EXPECT_EQ(valuesOf(bars->barSets()[0]), (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(valuesOf(bars->barSets()[1]), (std::vector<double>{0, 0, 1}));

    // Hovering the line anywhere near a run's point names that run.
    emit line->hovered(QPointF(line->at(1).x() + 60000, 3), true);
    EXPECT_EQ(charts->pointNote->text().toStdString(),
              "2024-03-02 12:00：3人；新加入1人，退出0人，群名片或昵称改变0人。");
    emit bars->hovered(true, 2, bars->barSets()[1]);
    EXPECT_EQ(charts->pointNote->text().toStdString(),
              "2024-03-03 12:00：2人；新加入0人，退出1人，群名片或昵称改变1人。");
    EXPECT_NE(charts->membersView->accessibleDescription().toStdString().find("3次提取"),
              std::string::npos);

    // Another group, another chart.
    window->groupBox->setCurrentIndex(window->groupBox->findText("摄影爱好者(880011223)"));
    line = seriesOf<QLineSeries>(charts->membersView);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->count(), 1);
    EXPECT_EQ(charts->shown().points.at(0).text,
              "2024-03-02 12:00：1人；第一次提取，没有可比较的。");
}

TEST_F(HistoryPagesTest, SavesTheChartsAsAPictureAndTheGroupsWholeHistoryAsAWorkbook) {
    MemberHistoryWindow* window = openWithRuns();
    ASSERT_NE(window, nullptr);
    HistoryCharts* charts = window->charts;
    window->pages->setCurrentWidget(charts);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    const fs::path picture = details() / pathFromUtf8("成员历史 读书会(318420917).png");
    EXPECT_EQ(pathFromUtf8(charts->picturePath()), picture);
    charts->savePictureButton->click();
    EXPECT_EQ(charts->note->text().toStdString(), "图片已保存到：" + utf8FromPath(picture));
    const QImage image(QString::fromStdString(utf8FromPath(picture)), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), charts->chartsArea->size() * charts->chartsArea->devicePixelRatio());
    // Not a blank area: the charts' lines, bars and texts.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            colours.insert(image.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 20);

    const fs::path workbook = details() / pathFromUtf8("成员历史 读书会(318420917).xlsx");
    charts->saveHistoryButton->click();
    EXPECT_EQ(charts->note->text().toStdString(), "成员历史已保存到：" + utf8FromPath(workbook));
    EXPECT_EQ(sheetNames(workbook), (Strings{"历次提取", "成员变动"}));
    const auto runs = readSheet(workbook, 1);
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->rows.size(), 4u);
    const auto changes = readSheet(workbook, 2);
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->rows.size(), 4u);
    EXPECT_EQ((Strings{changes->texts(1, 3)[1], changes->texts(2, 3)[1], changes->texts(3, 3)[1]}),
              (Strings{"新加入", "退出", "改名"}));
    EXPECT_TRUE(dialogs.shown.empty());

    // A picture that cannot be written says why and leaves what stands in its way.
    fs::remove(picture);
    fs::create_directories(picture);
    charts->savePictureButton->click();
    EXPECT_EQ(charts->note->text().toStdString(), "图片未能写入：同名的文件夹占着它的位置");
    EXPECT_TRUE(fs::is_directory(picture));
}

TEST_F(HistoryPagesTest, FindsAMemberInEveryGroupOnEnterAndExportsWhatItFound) {
    MemberHistoryWindow* window = openWithRuns();
    ASSERT_NE(window, nullptr);
    MemberSearchPanel* search = window->memberSearch;
    window->pages->setCurrentWidget(search);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    search->searchBox->setFocus();
    QTest::keyClicks(search->searchBox, "10002");
    QTest::keyClick(search->searchBox, Qt::Key_Return);

    // Enter searched, and did not press the window's default button.
    EXPECT_FALSE(fs::exists(pathFromUtf8(window->workbookPath())));
    EXPECT_EQ(search->summary->text().toStdString(), "找到1人，共2条在群记录。");
    ASSERT_EQ(search->staysTable->rowCount(), 2);
    EXPECT_EQ(row(search->staysTable, 0),
              (Strings{"10002", "摄影爱好者", "880011223", "在群", "2024-03-02 12:00:00",
                       "2024-03-02 12:00:00", "2020/01/01", "", "", "李四"}));
    EXPECT_EQ(row(search->staysTable, 1),
              (Strings{"10002", "读书会", "318420917", "已退出", "2024-03-01 12:00:00",
                       "2024-03-02 12:00:00", "2020/01/01", "2024-03-03 12:00:00", "", "李四"}));

    const fs::path workbook = details() / pathFromUtf8("查找成员 10002.xlsx");
    EXPECT_EQ(pathFromUtf8(search->workbookPath()), workbook);
    search->exportButton->click();
    EXPECT_EQ(search->note->text().toStdString(), "查找结果已保存到：" + utf8FromPath(workbook));
    const auto sheet = readSheet(workbook, 1);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows.size(), 3u);
    EXPECT_EQ(sheet->texts(2, 4), (Strings{"10002", "读书会", "318420917", "已退出"}));

    // Part of a card finds its member; a text no one has says so and offers nothing to export.
    search->searchBox->setText("老");
    search->searchButton->click();
    ASSERT_EQ(search->staysTable->rowCount(), 1);
    EXPECT_EQ(row(search->staysTable, 0).at(8), "三哥、老张");
    search->searchBox->setText("无此人");
    search->searchButton->click();
    EXPECT_EQ(search->summary->text().toStdString(), "成员历史里没有找到“无此人”。");
    EXPECT_EQ(search->staysTable->rowCount(), 0);
    EXPECT_FALSE(search->exportButton->isEnabled());
}

TEST_F(HistoryPagesTest, NamesEveryNewControlForScreenReaders) {
    MemberHistoryWindow* window = openWithRuns();
    ASSERT_NE(window, nullptr);
    const std::vector<QWidget*> controls = {
        window->pages,
        window->charts->membersView,
        window->charts->changesView,
        window->charts->savePictureButton,
        window->charts->saveHistoryButton,
        window->memberSearch->searchBox,
        window->memberSearch->searchButton,
        window->memberSearch->staysTable,
        window->memberSearch->exportButton,
    };
    for (QWidget* control : controls) {
        EXPECT_FALSE(control->objectName().isEmpty());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << control->objectName().toStdString();
    }
}

TEST_F(HistoryPagesTest, WithoutAHistoryTheChartsAndTheSearchOfferNothing) {
    open();
    form->action("Mnu_tool_History")->trigger();
    MemberHistoryWindow* window = form->historyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->charts->shown().points.empty());
    EXPECT_FALSE(window->charts->savePictureButton->isEnabled());
    EXPECT_FALSE(window->charts->saveHistoryButton->isEnabled());
    window->memberSearch->searchBox->setText("10001");
    window->memberSearch->searchButton->click();
    EXPECT_EQ(window->memberSearch->staysTable->rowCount(), 0);
    EXPECT_FALSE(window->memberSearch->exportButton->isEnabled());
    EXPECT_FALSE(fs::exists(folder.path() / pathFromUtf8(kHistoryFileName)));
}
