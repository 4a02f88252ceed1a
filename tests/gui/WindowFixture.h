#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/MainWindow.h"
#include "app/ProgressView.h"
#include "core/TempFolder.h"
#include "fakes/FakeBrowser.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeDialogs.h"
#include "fakes/FakeLauncher.h"
#include "fakes/FakeSystemFacts.h"
#include "platform/qt/FieldText.h"
#include "results/ResultStore.h"
#include "run/ExtractionRun.h"
#include "run/GroupReader.h"
#include "tools/CardSheetUpkeep.h"

inline constexpr const char* kTestMemberPage = "https://qun.example/member.html";

// Keys go where a keyboard sends them: to the focus widget of the active window.
inline QWidget* focusOnNumberBox(MainWindow& form) {
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    form.groupNumberBox->setFocus();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == form.groupNumberBox || focus == form.groupNumberBox->lineEdit());
    return focus;
}

// The main window in an empty application folder, started from a program folder of its own, with
// a scripted page, recorded boxes and a virtual clock.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        clock.asTimePasses = [this] { browser.observeTitles(); };
    }

    void open(const std::string& appFolder = "", const std::string& versionName = "") {
        form.reset();
        form = std::make_unique<MainWindow>(MainWindowEnvironment{
            .browser = browser,
            .browserView = nullptr,
            .dialogs = dialogs,
            .filePicker = dialogs,
            .launcher = launcher,
            .systemFacts = facts,
            .clock = clock,
            .appFolder = appFolder.empty() ? folder.str() : appFolder,
            .programFolder = programFolder.str(),
            .systemVersion = [versionName] { return versionName; },
            .memberPageUrl = kTestMemberPage,
        });
    }

    // The next case of a loop of cases: no result folders, a page of its own and no box shown.
    void startAfresh() {
        for (std::string_view name : startupFolders()) {
            std::filesystem::remove_all(folder.path() / std::string(name));
        }
        browser = FakeBrowser();
        dialogs = FakeDialogs();
    }

    void TearDown() override {
        if (form) {
            form->close();
        }
    }

    // The page of group 123456, "测试群", with 35 members.
    void showGroup(const std::string& number = "123456", const std::string& count = "35") {
        browser.showGroupPage(std::string(kTestMemberPage) + "#gid=" + number,
                              "测试群(" + number + ")", "群成员人数: " + count + "/500");
    }

    std::string text(const QComboBox* combo) const { return ::text(combo); }
    int bar() const { return form->progressBar->value(); }
    std::vector<std::string> list(const QComboBox* combo) const {
        std::vector<std::string> entries;
        for (int i = 0; i < combo->count(); ++i) {
            entries.push_back(combo->itemText(i).toStdString());
        }
        return entries;
    }
    TempFolder folder;         // the application folder: results, group list, staging
    TempFolder programFolder;  // where the program and its help document lie
    FakeBrowser browser;
    FakeDialogs dialogs;
    FakeLauncher launcher;
    FakeSystemFacts facts;
    FakeClock clock;
    std::unique_ptr<MainWindow> form;
};
