// A batch of three groups with the real window and Qt WebEngine against the member page built
// like the real one: every group's files as the page's members give them, and one summary.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>

#include "app/BatchWindows.h"
#include "app/MainWindow.h"
#include "core/TempFolder.h"
#include "e2e/RealPageData.h"
#include "e2e/RealPageFiles.h"
#include "e2e/RealPageServer.h"
#include "e2e/ServeEvents.h"
#include "e2e/WindowOnPage.h"
#include "fakes/FakeDialogs.h"
#include "page/WebEngineBrowser.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

// Leaves ticked only the batch's groups in the window's list.
void tickOnly(BatchWindow& window, const std::vector<RealGroup>& batch) {
    for (int i = 0; i < window.groups->count(); ++i) {
        QListWidgetItem* item = window.groups->item(i);
        // The group's number, which the item's text shows among its name and role.
        const std::string number = item->data(Qt::UserRole).toString().toStdString();
        const bool keep = std::any_of(batch.begin(), batch.end(),
                                      [&](const RealGroup& g) { return number == g.gid; });
        if ((item->flags() & Qt::ItemIsUserCheckable) && !keep) {
            item->setCheckState(Qt::Unchecked);
        }
    }
}

// Signs in to the account's page and, once the window shows `firstGroup`, opens the batch
// window and waits until it has listed the account's groups.
void openBatchWindow(WindowOnPage& onPage, const RealPageServer& server,
                     const std::string& firstGroup, BatchWindow*& window) {
    onPage.logIn(server.loginUrl().toStdString());
    ASSERT_TRUE(onPage.showsGroup(firstGroup));
    onPage.form.openBatchWindow();
    window = onPage.form.batchWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(serveUntil([&] { return window->startButton->isEnabled(); }));
}

}  // namespace

TEST(BatchRun, ThreeGroupsOfTheAccountEachWithItsFilesAndOneSummary) {
    const std::vector<RealGroup> account = fixtureAccount();
    const std::vector<RealGroup> batch = {account[0], account[1], account[2]};
    ASSERT_TRUE(batch[1].tags);  // one of them with the tag column before the number
    RealPageServer server{account};
    server.setRequestDelayMs(20);
    ASSERT_TRUE(server.listening());

    WindowOnPage onPage{server.memberPageUrl().toStdString()};
    TempFolder& folder = onPage.folder;
    WebEngineBrowser& browser = onPage.browser;
    FakeDialogs& dialogs = onPage.dialogs;
    MainWindow& form = onPage.form;
    BatchWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBatchWindow(onPage, server, batch[0].gid, window));
    ASSERT_EQ(window->tickedGroups().size(), account.size());
    // Only the first three stay ticked.
    tickOnly(*window, batch);
    ASSERT_EQ(window->tickedGroups().size(), 3u);
    window->startButton->click();
    ASSERT_TRUE(serveUntil([&] { return form.batchSummaryWindow() != nullptr; }, 170'000));

    EXPECT_TRUE(dialogs.shown.empty());
    for (const RealGroup& group : batch) {
        SCOPED_TRACE(group.gid);
        const fs::path store = folder.path();
        const std::string name = fileName(group);
        EXPECT_EQ(readBytes(store / "QQ群成员邮箱" / pathFromUtf8(name + "成员QQ邮箱.txt")),
                  listFile(group, [](const RealMember& m) { return m.number + "@qq.com"; }));
        EXPECT_EQ(readBytes(store / "QQ群成员" / pathFromUtf8(name + "成员QQ号.txt")),
                  listFile(group, [](const RealMember& m) { return m.number; }));
        EXPECT_EQ(
            readBytes(store / "QQ群成员群名片(昵称)" / pathFromUtf8(name + "成员群名片(昵称).txt")),
            listFile(group, [](const RealMember& m) {
                return shown(m.nick) + "," + shown(m.card) + "," + m.number + "。";
            }));
    }
    const QTableWidget* table = form.batchSummaryWindow()->table;
    ASSERT_EQ(table->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        const RealGroup& group = batch[static_cast<std::size_t>(r)];
        EXPECT_EQ(table->item(r, 1)->text().toStdString(), group.gid);
        EXPECT_EQ(table->item(r, 4)->text().toStdString(), std::to_string(group.members.size()));
        EXPECT_EQ(table->item(r, 5)->text().toStdString(), "完成");
    }
    // The rows the run took out of layout while the page loaded are back once they were read:
    // the page shows the last group whole.
    QVariant hidden;
    browser.view()->page()->runJavaScript(
        "Array.from(document.querySelectorAll('#groupMember tbody.list'))"
        ".filter(b => getComputedStyle(b).display === 'none').length",
        [&](const QVariant& v) { hidden = v; });
    ASSERT_TRUE(serveUntil([&] { return hidden.isValid(); }));
    EXPECT_EQ(hidden.toInt(), 0);
    form.close();
}

// A group the account may not read is marked and passed over; a login that runs out holds the
// batch until the user has logged in again and goes on, with the groups not done only, into one
// summary.
TEST(BatchRun, ARefusedGroupIsPassedOverAndALostLoginWaitsForContinue) {
    std::vector<RealGroup> account = fixtureAccount();
    account[1].adminsOnly = true;
    const std::vector<RealGroup> batch = {account[0], account[1], account[2], account[3]};
    RealPageServer server{account};
    server.setRequestDelayMs(20);
    server.expireLoginDuring(account[2].gid, 1);
    ASSERT_TRUE(server.listening());

    WindowOnPage onPage{server.memberPageUrl().toStdString()};
    MainWindow& form = onPage.form;
    BatchWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBatchWindow(onPage, server, batch[0].gid, window));
    tickOnly(*window, batch);
    ASSERT_EQ(window->tickedGroups().size(), 4u);
    window->startButton->click();
    ASSERT_TRUE(serveUntil([&] { return window->continueButton->isVisible(); }, 170'000));
    EXPECT_FALSE(form.batchSummaryWindow());
    EXPECT_NE(window->note->text().toStdString().find("登录已过期"), std::string::npos);
    const fs::path firstNumbers =
        onPage.folder.path() / "QQ群成员" / pathFromUtf8(fileName(batch[0]) + "成员QQ号.txt");
    ASSERT_TRUE(fs::exists(firstNumbers));
    const auto firstWritten = fs::last_write_time(firstNumbers);

    server.renewLogin();
    window->continueButton->click();
    ASSERT_TRUE(serveUntil([&] { return form.batchSummaryWindow() != nullptr; }, 170'000));
    const QTableWidget* table = form.batchSummaryWindow()->table;
    ASSERT_EQ(table->rowCount(), 4);
    const std::string outcomes[] = {
        "完成", "无权限：只有群主和管理员能查看本群成员，本账号不能提取这个群。", "完成", "完成"};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(table->item(r, 1)->text().toStdString(), batch[static_cast<std::size_t>(r)].gid);
        EXPECT_EQ(table->item(r, 5)->text().toStdString(), outcomes[r]);
    }
    // The group done before the login ran out was not run again.
    EXPECT_EQ(fs::last_write_time(firstNumbers), firstWritten);
    form.close();
}
