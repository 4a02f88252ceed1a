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

#include "app/Form1.h"
#include "browser/RunControl.h"
#include "core/TempFolder.h"
#include "e2e/MemberPageServer.h"
#include "fakes/FakeDialogs.h"
#include "fakes/FakeLauncher.h"
#include "platform/qt/BrowserEnvironment.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/WebEngineBrowser.h"

namespace {

constexpr int kPatienceMs = 60'000;

std::string text(const QComboBox* combo) {
    return combo->currentText().toStdString();
}

// Serves events until done() holds. Unlike QTest::qWaitFor it never sleeps between checks:
// the browser's own work runs on this thread's event loop, and sleeping starves it.
bool waitFor(const std::function<bool()>& done, int limitMs = kPatienceMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer recheck;
    recheck.start(10);
    while (!done()) {
        if (elapsed.hasExpired(limitMs)) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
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
        ASSERT_TRUE(waitFor([&] { return text(form.Combo3) == "35"; }));
    }

    void click(const QString& id) {
        browser.view()->page()->runJavaScript("document.getElementById('" + id + "').click()");
    }

    void waitForGroupList() {
        ASSERT_TRUE(waitFor([&] { return browser.locationUrl() == memberPage; }));
        // The answers outlive this function's frame, so they write into shared state.
        auto listShown = std::make_shared<bool>(false);
        auto asking = std::make_shared<bool>(false);
        ASSERT_TRUE(waitFor([&] {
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
    TempFolder folder;
    WebEngineBrowser browser{QString()};
    FakeDialogs dialogs;
    FakeLauncher launcher;
    QtClock clock{100.0};
    Form1 form{Form1Environment{
        .browser = browser,
        .browserView = browser.view(),
        .dialogs = dialogs,
        .filePicker = dialogs,
        .launcher = launcher,
        .clock = clock,
        .appFolder = folder.str(),
        .systemVersion = [] { return std::string(); },
        .memberPageUrl = memberPage,
    }};
};

}  // namespace

TEST_F(EndToEnd, PickAGroupStartARunAndGetBackToGroupSelection) {
    ASSERT_NO_FATAL_FAILURE(pickGroup());
    EXPECT_EQ(text(form.Combo1), "123456");
    EXPECT_EQ(text(form.Combo2), "测试群");

    // At the report, the page has been scrolled far enough to hold every member.
    std::optional<MemberRows> rowsAtReport;
    dialogs.whileOpen = [&] {
        bool answered = false;
        browser.readMemberRows([&](const std::optional<MemberRows>& rows) {
            rowsAtReport = rows;
            answered = true;
        });
        EXPECT_TRUE(waitFor([&] { return answered; }));
    };
    form.runControl().command1Click();
    ASSERT_TRUE(waitFor([&] { return !dialogs.shown.empty(); }));

    EXPECT_EQ(form.runControl().ScrollCount, 35 / 10 + 1);
    ASSERT_TRUE(rowsAtReport.has_value());
    ASSERT_EQ(rowsAtReport->size(), 35u);
    EXPECT_EQ(rowsAtReport->back().number, "10035");
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, "提示");
    EXPECT_NE(dialogs.shown[0].text.find("提取完毕！35个邮箱"), std::string::npos);

    // Back at group selection, idle, with only the page reader running.
    ASSERT_TRUE(waitFor([&] { return browser.locationUrl() == memberPage; }));
    EXPECT_EQ(form.statusText(), "准备提取 0 %");
    EXPECT_FALSE(form.Timer1->enabled());
    EXPECT_FALSE(form.Timer2->enabled());
    EXPECT_TRUE(form.Timer3->enabled());
    EXPECT_FALSE(form.Timer4->enabled());
    EXPECT_FALSE(form.Timer5->enabled());
    EXPECT_EQ(form.Combo1->itemText(0).toStdString(), "123456");
    form.close();
}

TEST_F(EndToEnd, PickingAGroupPutsTheNumberFromTheAddressIntoTheBox) {
    ASSERT_NO_FATAL_FAILURE(waitForGroupList());
    // With the page reader off, only the address can bring the number.
    form.Timer3->setEnabled(false);
    click("g777");
    EXPECT_TRUE(waitFor([&] { return text(form.Combo1) == "777"; }));
    EXPECT_EQ(text(form.Combo2), "");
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
        if (form.runControl().ScrollCount >= 2 && form.isVisible()) {
            form.close();
        }
    });
    closer.start(1);
    form.runControl().command1Click();
    ASSERT_TRUE(waitFor([&] { return !form.isVisible(); }));
    // Whatever still runs after the close must not carry the run on.
    const std::string pageAtClose = browser.locationUrl();
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.hasExpired(500); });

    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(browser.locationUrl(), pageAtClose);
    EXPECT_FALSE(form.Timer1->enabled() || form.Timer2->enabled() || form.Timer3->enabled() ||
                 form.Timer4->enabled() || form.Timer5->enabled());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "temp1"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Wodequn.txt"));
}

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    prepareBrowserEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
