#pragma once

#include <QComboBox>
#include <string>

#include "app/MainWindow.h"
#include "core/TempFolder.h"
#include "e2e/ServeEvents.h"
#include "fakes/FakeDialogs.h"
#include "fakes/FakeLauncher.h"
#include "fakes/FakeSystemFacts.h"
#include "page/WebEngineBrowser.h"
#include "platform/qt/QtClock.h"

// The real window with the real Qt WebEngine for a member page served here: results in a
// folder of its own, dialogs, launches and system facts faked, the window's timers at
// `timerSpeedUp` times their pace.
struct WindowOnPage {
    explicit WindowOnPage(const std::string& memberPageUrl, double timerSpeedUp = 1.0)
        : clock(timerSpeedUp),
          form(MainWindowEnvironment{
              .browser = browser,
              .browserView = browser.view(),
              .dialogs = dialogs,
              .filePicker = dialogs,
              .launcher = launcher,
              .systemFacts = facts,
              .clock = clock,
              .appFolder = folder.str(),
              .programFolder = folder.str(),
              .systemVersion = [] { return std::string(); },
              .memberPageUrl = memberPageUrl,
          }) {}

    // Shows the window and signs in at the page's `loginUrl`; signed in, the page opens its
    // first group by itself.
    void logIn(const std::string& loginUrl) {
        form.show();
        browser.navigate(loginUrl);
    }

    // True once the window is on group `number`'s page, false after `limitMs`.
    bool showsGroup(const std::string& number, int limitMs = 60'000) {
        return serveUntil(
            [&] { return form.groupNumberBox->currentText().toStdString() == number; }, limitMs);
    }

    TempFolder folder;
    WebEngineBrowser browser{QString()};
    FakeDialogs dialogs;
    FakeLauncher launcher;
    FakeSystemFacts facts;
    QtClock clock;
    MainWindow form;
};
