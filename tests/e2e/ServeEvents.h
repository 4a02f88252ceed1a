#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "page/Browser.h"

// Serves events until done() holds, or false after `limitMs`. Unlike QTest::qWaitFor it never
// sleeps between checks: the browser's own work runs on this thread's event loop, and sleeping
// starves it.
inline bool serveUntil(const std::function<bool()>& done, int limitMs = 60'000) {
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

// A click on a group's entry in the page's chooser, as the user picks it. The page builds its
// chooser only when it is opened, so a first click may only open it; the entry is clicked once
// it is there. False when the page never lists the group.
template <typename PageBrowser>
bool clickChooserEntry(PageBrowser& browser, const std::string& number, int limitMs = 30'000) {
    std::optional<ChooserClick> click;
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        bool answered = false;
        browser.openChooserGroup(number, [&](const std::optional<ChooserClick>& done) {
            click = done;
            answered = true;
        });
        if (!serveUntil([&] { return answered; }, limitMs)) {
            return false;
        }
        if (click == ChooserClick::Clicked) {
            return true;
        }
        if (click == ChooserClick::NotListed || elapsed.hasExpired(limitMs)) {
            return false;
        }
        QElapsedTimer pause;
        pause.start();
        serveUntil([&] { return pause.hasExpired(100); });
    }
}
