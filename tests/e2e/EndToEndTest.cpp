// Whole runs: the real window with the real Qt WebEngine, offscreen, against a member page
// served on 127.0.0.1. The window's timers run a hundred times faster.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <functional>

#include "app/MainWindow.h"
#include "core/TempFolder.h"
#include "core/WorkbookReader.h"
#include "e2e/MemberPageServer.h"
#include "e2e/OffscreenBrowser.h"
#include "e2e/ServeEvents.h"
#include "e2e/WindowOnPage.h"
#include "fakes/FakeDialogs.h"
#include "page/WebEngineBrowser.h"
#include "platform/AnsiText.h"
#include "run/ExtractionRun.h"
#include "run/GroupReader.h"

namespace {

namespace fs = std::filesystem;

std::string text(const QComboBox* combo) {
    return combo->currentText().toStdString();
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        form.show();
    }

    // The group list page loads and the user clicks group 123456.
    void pickGroup() {
        ASSERT_NO_FATAL_FAILURE(waitForGroupList());
        click("g123456");
        ASSERT_TRUE(serveUntil([&] { return text(form.memberCountBox) == "35"; }));
    }

    void click(const QString& id) {
        browser.view()->page()->runJavaScript("document.getElementById('" + id + "').click()");
    }

    void waitForGroupList() {
        ASSERT_TRUE(serveUntil([&] { return browser.locationUrl() == memberPage; }));
        // The answers outlive this function's frame, so they write into shared state.
        auto listShown = std::make_shared<bool>(false);
        auto asking = std::make_shared<bool>(false);
        ASSERT_TRUE(serveUntil([&] {
            if (!*asking && !*listShown) {
                *asking = true;
                browser.view()->page()->runJavaScript("!!document.getElementById('g123456')",
                                                      [listShown, asking](const QVariant& result) {
                                                          *listShown = result.toBool();
                                                          *asking = false;
                                                      });
            }
            return *listShown;
        }));
    }

    MemberPageServer server{ORVANTA_FIXTURES};
    const std::string memberPage = server.url("member.html").toStdString();
    WindowOnPage onPage{memberPage, 100.0};
    TempFolder& folder = onPage.folder;
    WebEngineBrowser& browser = onPage.browser;
    FakeDialogs& dialogs = onPage.dialogs;
    MainWindow& form = onPage.form;
};

}  // namespace

// The members of group 123456 on the local page, with their cells as the program keeps them.
struct Member {
    std::string nickname, card, number;
};

std::vector<Member> membersOfTheTestGroup() {
    std::vector<Member> members;
    for (int i = 1; i <= 35; ++i) {
        members.push_back(
            {"昵称" + std::to_string(i), "名片" + std::to_string(i), std::to_string(10000 + i)});
    }
    members[0] = {"张,三", "三。哥", "10001"};
    members[1] = {"李四", "", "10002"};  // spaces around the page's texts are trimmed
    members[2] = {"没号码", "名片3", ""};
    return members;
}

// A list file holds one line per member and one more CR LF; a sheet, converted from its card
// file, one more still.
std::string listFile(const std::vector<Member>& members,
                     const std::function<std::string(const Member&)>& line, int extraLines) {
    std::string text;
    for (const Member& member : members) {
        text += line(member) + "\r\n";
    }
    for (int i = 0; i < extraLines; ++i) {
        text += "\r\n";
    }
    return encodeAnsi(text);
}

TEST_F(EndToEnd, PickAGroupStartARunAndGetTheGroupsFiles) {
    ASSERT_NO_FATAL_FAILURE(pickGroup());
    EXPECT_EQ(text(form.groupNumberBox), "123456");
    EXPECT_EQ(text(form.groupNameBox), "测试群");

    form.startCommand();
    ASSERT_TRUE(serveUntil([&] { return !dialogs.shown.empty(); }));
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, "提示");
    EXPECT_NE(dialogs.shown[0].text.find("提取完毕！35个邮箱"), std::string::npos)
        << dialogs.shown[0].text;

    const auto members = membersOfTheTestGroup();
    const fs::path store = folder.path();
    const std::string group = "测试群群(123456)";
    const struct {
        fs::path file;
        std::string bytes;
    } files[] = {
        {store / "QQ群成员邮箱" / (group + "成员QQ邮箱.txt"),
         listFile(
             members, [](const Member& m) { return m.number + "@qq.com"; }, 1)},
        {store / "QQ群成员" / (group + "成员QQ号.txt"),
         listFile(
             members, [](const Member& m) { return m.number; }, 1)},
        {store / "QQ群成员群名片(昵称)" / (group + "成员群名片(昵称).txt"),
         listFile(
             members,
             [](const Member& m) { return m.nickname + "," + m.card + "," + m.number + "。"; }, 1)},
        {store / "QQ群成员群名片(昵称)Excel" / (group + "成员群名片(昵称).xls"),
         listFile(
             members,
             [](const Member& m) {
                 // A mail cell without a number would start with "@": a spreadsheet runs that.
                 return m.nickname + "\t" + m.card + "\t" + (m.number.empty() ? "'" : "") +
                        m.number + "@qq.com";
             },
             2)},
        {store / "QQ群成员号码Excel" / (group + "成员群名片(昵称).xls"),
         listFile(
             members, [](const Member& m) { return m.nickname + "\t" + m.card + "\t" + m.number; },
             2)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file.string());
        ASSERT_TRUE(fs::exists(f.file));
        EXPECT_EQ(readBytes(f.file), f.bytes);
    }

    // The details workbook: the page's headings, then every member with every cell.
    const auto book = readWorkbook(store / "QQ群成员详情(Excel)" / (group + "成员详情.xlsx"));
    ASSERT_TRUE(book);
    ASSERT_EQ(book->rows.size(), 1 + members.size());
    const std::vector<std::string> headings = {"", "序号", "昵称", "群名片", "QQ号", "入群时间"};
    for (std::size_t c = 0; c < headings.size(); ++c) {
        EXPECT_EQ(book->at(0, c).text, headings[c]);
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(book->at(i + 1, 1).text, std::to_string(i + 1));
        EXPECT_EQ(book->at(i + 1, 4).text, members[i].number);
        EXPECT_EQ(book->at(i + 1, 5).numberFormat, i % 2 ? "yyyy-mm-dd hh:mm:ss" : "yyyy-mm-dd");
    }
    EXPECT_EQ(book->at(1, 2).text, "张,三");

    // Back at group selection and idle.
    ASSERT_TRUE(serveUntil([&] { return browser.locationUrl() == memberPage; }));
    EXPECT_EQ(form.statusText(), "准备提取 0 %");
    EXPECT_EQ(form.run().stage(), ExtractionRun::Stage::Idle);
    EXPECT_EQ(form.groupNumberBox->itemText(0).toStdString(), "123456");
    form.close();
}

TEST_F(EndToEnd, PickingAGroupPutsTheNumberFromTheAddressIntoTheBox) {
    ASSERT_NO_FATAL_FAILURE(waitForGroupList());
    // With the page reader off, only the address can bring the number.
    form.groupReader().stop();
    click("g777");
    EXPECT_TRUE(serveUntil([&] { return text(form.groupNumberBox) == "777"; }));
    EXPECT_EQ(text(form.groupNameBox), "");
    form.close();
}

TEST(PageQuestions, OnlyTheLeavePageQuestionWhileTheProgramNavigatesIsAnsweredYes) {
    const QString leavePage = QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
    EXPECT_TRUE(answersPageQuestionYes(true, leavePage));
    EXPECT_FALSE(answersPageQuestionYes(false, leavePage));
    EXPECT_FALSE(answersPageQuestionYes(true, "删除全部成员？"));
    EXPECT_FALSE(answersPageQuestionYes(false, "删除全部成员？"));
}

TEST_F(EndToEnd, ClosingWhileThePageLoadsEndsTheRunAtOnce) {
    ASSERT_NO_FATAL_FAILURE(pickGroup());
    // Closes the window from inside the page wait, at the scroller's second tick.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (form.run().scrollerTicks() >= 2 && form.isVisible()) {
            form.close();
        }
    });
    closer.start(1);
    form.startCommand();
    ASSERT_TRUE(serveUntil([&] { return !form.isVisible(); }));
    // Whatever still runs after the close must not carry the run on.
    const std::string pageAtClose = browser.locationUrl();
    QElapsedTimer settle;
    settle.start();
    serveUntil([&] { return settle.hasExpired(500); });

    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(browser.locationUrl(), pageAtClose);
    EXPECT_EQ(form.run().stage(), ExtractionRun::Stage::Closed);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "temp1"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Wodequn.txt"));
}

int main(int argc, char* argv[]) {
    prepareOffscreenBrowser();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
