#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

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
