// Tools → 批量提取QQ群: the account's groups read from the page's chooser, the ticked ones run
// one after another without a report each, and one summary at the end, in a window and in a
// workbook.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <filesystem>
#include <map>

#include "app/BatchWindows.h"
#include "core/WorkbookReader.h"
#include "gui/WindowFixture.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "results/ResultStore.h"
#include "run/BatchExtraction.h"
#include "run/BatchSchedule.h"
#include "run/BatchSettings.h"

namespace fs = std::filesystem;

namespace {

struct GroupPage {
    std::string name;
    int membersShown;
    int rows;  // what the page holds; fewer than shown for a page that stopped loading
};

}  // namespace

class BatchTest : public WindowTest {
protected:
    // An account of three groups; the page opens each when its chooser entry is clicked.
    void openLoggedIn() {
        open();
        browser.chooser = {{"111", "一班", "我创建的群"},
                           {"222", "二班", "我管理的群"},
                           {"333", "三班", "我加入的群"}};
        browser.onOpenGroup = [this](const std::string& number) {
            opened.push_back({number, clock.now()});
            if (pages.contains(number)) {
                showPage(number);
            }
        };
        showPage("111");
        clock.advance(100);
    }
    void showPage(const std::string& number) {
        const GroupPage& page = pages.at(number);
        browser.showGroupPage(std::string(kTestMemberPage) + "#gid=" + number,
                              page.name + "(" + number + ")",
                              "群成员人数: " + std::to_string(page.membersShown) + "/500");
        MemberRows rows;
        for (int i = 1; i <= page.rows; ++i) {
            rows.push_back({page.name + std::to_string(i), "", number + std::to_string(i)});
        }
        browser.memberRows = rows;
    }
    // The page opens the group and asks the member service for its first members, which
    // answers with the error code, or with the group's members.
    void openWithTheService(const std::string& number, int errorCode) {
        opened.push_back({number, clock.now()});
        showPage(number);
        browser.serviceAnswersFirstMembers(number, errorCode, pages.at(number).membersShown,
                                           pages.at(number).rows);
    }
    BatchWindow* openBatchWindow() {
        form->action("Mnu_tool_Batch")->trigger();
        clock.advance(100);
        return form->batchWindow();
    }
    bool waitForSummary() {
        return clock.advanceUntil([&] { return form->batchSummaryWindow() != nullptr; }, 600'000);
    }
    fs::path addressFile(const std::string& name, const std::string& number) const {
        return folder.path() / std::string(kEmailFolder) /
               (name + "群(" + number + ")成员QQ邮箱.txt");
    }
    std::vector<std::string> column(const QTableWidget* table, int c) const {
        std::vector<std::string> texts;
        for (int r = 0; r < table->rowCount(); ++r) {
            texts.push_back(table->item(r, c)->text().toStdString());
        }
        return texts;
    }

    std::map<std::string, GroupPage> pages = {
        {"111", {"一班", 5, 5}}, {"222", {"二班", 30, 30}}, {"333", {"三班", 2, 2}}};
    std::vector<std::pair<std::string, std::int64_t>> opened;
};

TEST_F(BatchTest, ListsTheChoosersGroupsTickedUnderTheirHeadings) {
    openLoggedIn();
    BatchWindow* window = openBatchWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle().toStdString(), "批量提取QQ群");
    std::vector<std::string> items;
    for (int i = 0; i < window->groups->count(); ++i) {
        items.push_back(window->groups->item(i)->text().toStdString());
    }
    EXPECT_EQ(items, (std::vector<std::string>{"我创建的群", "一班（111，我创建的）", "我管理的群",
                                               "二班（222，我管理的）", "我加入的群",
                                               "三班（333，我加入的）"}));
    EXPECT_EQ(window->tickedGroups(), browser.chooser);
    EXPECT_TRUE(window->startButton->isEnabled());
    EXPECT_TRUE(window->startButton->isDefault());

    window->selectNone->click();
    EXPECT_TRUE(window->tickedGroups().empty());
    window->groups->item(3)->setCheckState(Qt::Checked);
    EXPECT_EQ(window->tickedGroups(), (std::vector<ChooserGroup>{browser.chooser[1]}));
    window->selectAll->click();
    EXPECT_EQ(window->tickedGroups().size(), 3u);

    // Nothing ticked: nothing starts.
    window->selectNone->click();
    window->startButton->click();
    EXPECT_FALSE(form->batch().running());
}

TEST_F(BatchTest, WithoutALoginOrAGroupTheWindowSaysSoAndOffersNothingToStart) {
    open();
    browser.url = kTestMemberPage;  // the login page: no group open
    BatchWindow* window = openBatchWindow();
    EXPECT_NE(window->note->text().toStdString().find("你还没有登录"), std::string::npos);
    EXPECT_FALSE(window->startButton->isEnabled());
    EXPECT_EQ(browser.chooserReads, 0);
    window->close();

    browser.url = std::string(kTestMemberPage) + "#gid=1";
    window = openBatchWindow();
    clock.advance(10'000);
    EXPECT_NE(window->note->text().toStdString().find("没有找到QQ群"), std::string::npos);
    EXPECT_FALSE(window->startButton->isEnabled());
    EXPECT_GT(browser.chooserReads, 1);  // the chooser is given time to fill
}

TEST_F(BatchTest, RunsEveryTickedGroupAndSummarisesThemOnce) {
    openLoggedIn();
    BatchWindow* window = openBatchWindow();
    std::vector<std::string> statusLines;
    const auto watcher = clock.createTimer(50, true, [&] {
        const std::string line = form->batchStatusPanel->text().toStdString();
        if (!form->batchStatusPanel->isHidden() &&
            (statusLines.empty() || statusLines.back() != line)) {
            statusLines.push_back(line);
        }
    });
    window->startButton->click();
    ASSERT_TRUE(waitForSummary());

    EXPECT_TRUE(dialogs.shown.empty());  // no report per group
    EXPECT_EQ(statusLines, (std::vector<std::string>{"批量提取 1/3：一班", "批量提取 2/3：二班",
                                                     "批量提取 3/3：三班"}));
    for (const auto& [number, page] : pages) {
        SCOPED_TRACE(number);
        EXPECT_TRUE(fs::exists(addressFile(page.name, number)));
    }
    // One group at a time, with at least two seconds between the end of one and the next.
    ASSERT_EQ(opened.size(), 3u);
    for (std::size_t i = 1; i < opened.size(); ++i) {
        EXPECT_GE(opened[i].second - opened[i - 1].second, BatchExtraction::kDefaultPauseMs);
    }
    EXPECT_FALSE(form->batch().running());
    EXPECT_TRUE(form->batchStatusPanel->isHidden());
    EXPECT_FALSE(form->batchWindow());

    BatchSummaryWindow* summary = form->batchSummaryWindow();
    EXPECT_EQ(summary->windowTitle().toStdString(), "批量提取结果");
    EXPECT_EQ(column(summary->table, 1), (std::vector<std::string>{"111", "222", "333"}));
    EXPECT_EQ(column(summary->table, 2),
              (std::vector<std::string>{"我创建的", "我管理的", "我加入的"}));
    EXPECT_EQ(column(summary->table, 4), (std::vector<std::string>{"5", "30", "2"}));
    EXPECT_EQ(column(summary->table, 5), (std::vector<std::string>{"完成", "完成", "完成"}));

    // The same table as a workbook beside the member details, which the window names.
    std::vector<fs::path> books;
    for (const auto& entry : fs::directory_iterator(folder.path() / std::string(kDetailsFolder))) {
        if (utf8FromPath(entry.path().filename()).starts_with("批量提取汇总 ")) {
            books.push_back(entry.path());
        }
    }
    ASSERT_EQ(books.size(), 1u);
    EXPECT_NE(summary->savedNote->text().toStdString().find(utf8FromPath(books[0])),
              std::string::npos);
    const auto book = readWorkbook(books[0]);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->rows.size(), 4u);
    EXPECT_EQ(book->at(0, 0).text, "群名称");
    EXPECT_TRUE(book->at(0, 0).bold);
    EXPECT_EQ(book->frozenTopLeft, "A2");
    EXPECT_EQ(book->at(2, 0).text, "二班");
    EXPECT_EQ(book->at(2, 1).text, "222");
    EXPECT_EQ(book->at(2, 2).text, "我管理的");
    EXPECT_FALSE(book->at(2, 3).isText);
    EXPECT_EQ(book->at(2, 3).number, 30);
    EXPECT_EQ(book->at(2, 4).number, 30);
    EXPECT_EQ(book->at(2, 5).text, "完成");
}

TEST_F(BatchTest, AGroupCutShortAndOneThatFailsAreSummarisedAsSuch) {
    pages["222"] = {"二班", 50, 30};  // the page stopped loading at 30 of 50
    pages.erase("333");               // the page never opens this group
    openLoggedIn();
    openBatchWindow()->startButton->click();
    ASSERT_TRUE(waitForSummary());

    const QTableWidget* table = form->batchSummaryWindow()->table;
    EXPECT_EQ(column(table, 3), (std::vector<std::string>{"5", "50", "-"}));
    EXPECT_EQ(column(table, 4), (std::vector<std::string>{"5", "30", "0"}));
    EXPECT_EQ(column(table, 5),
              (std::vector<std::string>{"完成", "不完整", "失败：页面没有打开这个群"}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BatchTest, CancelEndsTheBatchOnceTheCurrentGroupsFilesAreWhole) {
    openLoggedIn();
    BatchWindow* window = openBatchWindow();
    // Cancelled while the first group's page loads.
    bool stillRunning = false;
    const auto canceller = clock.createTimer(1, true, [&] {
        if (form->run().stage() == ExtractionRun::Stage::Loading && window->isVisible() &&
            window->cancelButton->isEnabled()) {
            window->cancelButton->click();
            stillRunning = form->batch().running();  // the current group goes on
        }
    });
    window->startButton->click();
    ASSERT_TRUE(waitForSummary());
    EXPECT_TRUE(stillRunning);

    EXPECT_TRUE(fs::exists(addressFile("一班", "111")));
    EXPECT_FALSE(fs::exists(addressFile("二班", "222")));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(column(form->batchSummaryWindow()->table, 5),
              (std::vector<std::string>{"完成", "失败：已取消", "失败：已取消"}));
}

// The page builds its chooser only when it is opened. The login runs out as the second group
// opens: the batch holds, offers "继续", and a cancel then lists the groups not done.
TEST_F(BatchTest, ALostLoginHoldsTheBatchAndACancelListsTheGroupsNotDone) {
    openLoggedIn();
    browser.chooserBuiltOnDemand = true;
    browser.chooserClosed = true;
    browser.onOpenGroup = [this](const std::string& number) {
        openWithTheService(number, number == "222" ? 1 : 0);
    };
    BatchWindow* window = openBatchWindow();
    EXPECT_FALSE(window->continueButton->isVisible());
    window->startButton->click();
    ASSERT_TRUE(clock.advanceUntil([&] { return window->continueButton->isVisible(); }, 60'000));
    EXPECT_TRUE(form->batch().waitingForLogin());
    EXPECT_TRUE(window->continueButton->isDefault());
    EXPECT_NE(window->note->text().toStdString().find("余下的2个群"), std::string::npos);
    EXPECT_FALSE(form->batchSummaryWindow());
    EXPECT_TRUE(fs::exists(addressFile("一班", "111")));
    EXPECT_FALSE(fs::exists(addressFile("二班", "222")));

    window->cancelButton->click();
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(column(form->batchSummaryWindow()->table, 5),
              (std::vector<std::string>{"完成", "未提取（登录已过期）", "未提取（登录已过期）"}));
    EXPECT_TRUE(dialogs.shown.empty());
}

// After "继续" only the groups not done run, the one the login ran out in first.
TEST_F(BatchTest, ContinueRunsOnlyTheGroupsNotDone) {
    openLoggedIn();
    bool loginLost = true;
    browser.onOpenGroup = [&](const std::string& number) {
        openWithTheService(number, number == "222" && loginLost ? 1 : 0);
    };
    BatchWindow* window = openBatchWindow();
    window->startButton->click();
    ASSERT_TRUE(clock.advanceUntil([&] { return window->continueButton->isVisible(); }, 60'000));
    loginLost = false;
    window->continueButton->click();
    ASSERT_TRUE(waitForSummary());
    std::vector<std::string> order;
    for (const auto& [number, when] : opened) {
        order.push_back(number);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"111", "222", "222", "333"}));
    EXPECT_EQ(column(form->batchSummaryWindow()->table, 5),
              (std::vector<std::string>{"完成", "完成", "完成"}));
}

// A file stands where the member details go: the groups' lists are still written, and the
// summary window shows the results and says why its workbook is missing.
TEST_F(BatchTest, ASummaryThatCannotBeWrittenIsStillShownAndSaysWhy) {
    openLoggedIn();
    const fs::path inTheWay = folder.path() / std::string(kDetailsFolder);
    fs::remove_all(inTheWay);
    writeBytes(inTheWay, "not a folder");
    BatchWindow* window = openBatchWindow();
    window->selectNone->click();
    window->groups->item(1)->setCheckState(Qt::Checked);
    window->startButton->click();
    ASSERT_TRUE(waitForSummary());

    EXPECT_TRUE(fs::exists(addressFile("一班", "111")));
    const BatchSummaryWindow* summary = form->batchSummaryWindow();
    EXPECT_EQ(column(summary->table, 1), (std::vector<std::string>{"111"}));
    EXPECT_EQ(summary->savedNote->text().toStdString(),
              "汇总工作簿未能写入：同名的文件占着文件夹“QQ群成员详情(Excel)”的位置");
    EXPECT_EQ(readBytes(inTheWay), "not a folder");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BatchTest, TheStartCommandOnlyBeepsWhileABatchRuns) {
    openLoggedIn();
    openBatchWindow()->startButton->click();
    const int beepsBefore = dialogs.beeps;
    // The start picture, as the user clicks it.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->startPicture, &press);
    EXPECT_EQ(dialogs.beeps, beepsBefore + 1);
    ASSERT_TRUE(waitForSummary());
    EXPECT_TRUE(dialogs.shown.empty());
}

// Every outcome stays whole in the summary: its column is as wide as its text, the window grows
// to hold the table within the screen, and where the screen is too narrow the text wraps.
TEST(BatchSummaryWindowTest, EveryOutcomeIsShownWholeWithinTheScreen) {
    const std::string report =
        "页面显示本群有9个成员，只读到了0个。读到的成员已保存到了“QQ群成员邮箱”等文件夹";
    std::string endless;
    for (int i = 0; i < 12; ++i) {
        endless += "文件没有写入：QQ群成员号码Excel/读书交流群群(123456)成员群名片(昵称).xls；";
    }
    const struct {
        const char* what;
        std::string reason;
    } cases[] = {
        {"no reason", ""},
        {"a reason", "页面没有打开这个群"},
        {"a reason wider than the window was",
         "页面显示本群有9个成员，只读到了0个，请检查登录和网络后重新提取"},
        {"a report", report},
        {"a reason wider than the screen", endless},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BatchGroupResult> results(3);
        results[0].name = "一班";
        results[0].number = "111";
        results[0].membersShown = results[0].membersRead = 5;
        results[0].outcome = BatchGroupResult::Outcome::Complete;
        results[1].name = "读书交流群";
        results[1].number = "123456";
        results[1].membersShown = 9;
        results[1].reason = c.reason;
        results[2].name = "三班";
        results[2].number = "333";
        results[2].reason = "已取消";
        BatchSummaryWindow window(results, "/home/李/Orvanta/QQ群成员详情(Excel)/汇总.xlsx", "",
                                  nullptr);
        window.show();
        QCoreApplication::processEvents();

        const QRect screen = window.screen()->availableGeometry();
        EXPECT_LE(window.frameGeometry().width(), screen.width());
        EXPECT_LE(window.frameGeometry().height(), screen.height());
        const QTableWidget* table = window.table;
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
        // The room a cell's text has: the cell less the item view's margin on either side.
        const int margin =
            2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        const QFontMetrics metrics(table->font());
        for (int r = 0; r < table->rowCount(); ++r) {
            for (int col = 0; col < table->columnCount(); ++col) {
                const QString text = table->item(r, col)->text();
                const int room = table->columnWidth(col) - margin;
                const QRect needed =
                    metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text);
                EXPECT_LE(needed.width(), room) << r << "," << col;
                EXPECT_LE(needed.height(), table->rowHeight(r)) << r << "," << col;
            }
            // A screen reader reads the item's text, which is the whole outcome.
            EXPECT_EQ(table->item(r, 5)->text().toStdString(),
                      outcomeText(results[static_cast<std::size_t>(r)]));
        }
    }
}

// The ticked groups, the schedule and the pause are kept for the next start; the window says
// when the next round is due, and the round comes on time with the window closed.
TEST_F(BatchTest, TheScheduleAndThePauseAreKeptAndTheNextRoundComesOnTime) {
    openLoggedIn();
    BatchWindow* window = openBatchWindow();
    window->groups->item(window->groups->count() - 1)->setCheckState(Qt::Unchecked);  // 三班
    window->repeatBox->setChecked(true);
    window->repeatHours->setValue(6);
    window->pauseSeconds->setValue(8);
    window->startButton->click();
    EXPECT_EQ(window->nextRoundNote->text().toStdString().rfind("下一轮定时提取：", 0), 0u);
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(readBytes(folder.path() / pathFromUtf8("批量提取设置.txt")),
              "groups=111,222\r\nrepeatHours=6\r\npauseSeconds=8\r\n");
    // The report after the rounds is kept as soon as it is picked.
    window->reportEvery->setCurrentIndex(1);
    EXPECT_EQ(loadBatchSettings(folder.str()).report,
              (ReportSchedule{ReportSchedule::Every::Week, 7}));
    EXPECT_FALSE(window->reportDays->isEnabled());
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_GE(opened[1].second - opened[0].second, 8000);
    form->batchSummaryWindow()->close();

    // Six hours after the first round began, the second one comes by itself.
    opened.clear();
    ASSERT_TRUE(clock.advanceUntil([&] { return opened.size() == 2; }, 6 * 3'600'000));
    ASSERT_TRUE(waitForSummary());

    // The next start offers the same.
    window = openBatchWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->repeatBox->isChecked());
    EXPECT_EQ(window->repeatHours->value(), 6);
    EXPECT_EQ(window->pauseSeconds->value(), 8);
    std::vector<std::string> ticked;
    for (const ChooserGroup& group : window->tickedGroups()) {
        ticked.push_back(group.number);
    }
    EXPECT_EQ(ticked, (std::vector<std::string>{"111", "222"}));

    // Unticked, the schedule stops at once.
    window->repeatBox->setChecked(false);
    EXPECT_FALSE(form->batchSchedule().repeating());
    EXPECT_EQ(window->nextRoundNote->text().toStdString(), "没有定时提取。");
}

// A scheduled round whose login runs out opens the batch window, which offers "继续".
TEST_F(BatchTest, AScheduledRoundWhoseLoginRunsOutOpensTheBatchWindowToGoOn) {
    openLoggedIn();
    BatchWindow* window = openBatchWindow();
    window->repeatBox->setChecked(true);
    window->repeatHours->setValue(1);
    window->startButton->click();
    ASSERT_TRUE(waitForSummary());
    form->batchSummaryWindow()->close();
    ASSERT_FALSE(form->batchWindow());

    browser.onOpenGroup = [this](const std::string& number) {
        openWithTheService(number, number == "222" ? 1 : 0);
    };
    ASSERT_TRUE(clock.advanceUntil([&] { return form->batch().waitingForLogin(); }, 3'600'000));
    window = form->batchWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->continueButton->isVisible());
    EXPECT_NE(window->note->text().toStdString().find("登录已过期"), std::string::npos);
}

// In the tray with nothing to do the page rests; the next round wakes it before it reads, reads
// every group in full at the batch's own pace, and the page rests again after.
TEST_F(BatchTest, ARestingPageWakesForAScheduledRoundAndReadsItInFull) {
    openLoggedIn();
    BatchWindow* window = openBatchWindow();
    window->repeatBox->setChecked(true);
    window->repeatHours->setValue(1);
    window->startButton->click();
    ASSERT_TRUE(waitForSummary());
    form->batchSummaryWindow()->close();
    form->show();
    form->hide();
    clock.advance(1);
    ASSERT_TRUE(browser.resting);
    const int rests = browser.rests;

    opened.clear();
    ASSERT_TRUE(
        clock.advanceUntil([&] { return form->batchSummaryWindow() != nullptr; }, 2 * 3'600'000));
    EXPECT_EQ(browser.readsWhileResting, 0);
    EXPECT_EQ(browser.rests, rests);  // never sent to rest while the round went on
    ASSERT_EQ(opened.size(), 3u);
    const QTableWidget* table = form->batchSummaryWindow()->table;
    EXPECT_EQ(column(table, 4), (std::vector<std::string>{"5", "30", "2"}));
    EXPECT_EQ(column(table, 5), (std::vector<std::string>{"完成", "完成", "完成"}));
    clock.advance(1);
    EXPECT_TRUE(browser.resting);
}

// A batch handed over from the command line to the window in the tray wakes the page first.
TEST_F(BatchTest, ABatchHandedOverWakesTheRestingPageFirst) {
    openLoggedIn();
    form->show();
    form->hide();
    clock.advance(1);
    ASSERT_TRUE(browser.resting);

    std::optional<int> exitCode;
    ASSERT_TRUE(form->runBatchCommand(
        {"111", "333"}, [](const std::string&) {}, [&](int code) { exitCode = code; }));
    EXPECT_FALSE(browser.resting);
    ASSERT_TRUE(clock.advanceUntil([&] { return exitCode.has_value(); }, 600'000));
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(browser.readsWhileResting, 0);
    EXPECT_TRUE(fs::exists(addressFile("三班", "333")));
}
