// Whole runs against the member page built like the real one, with the real window and Qt
// WebEngine offscreen and the real clock: from the start command to the completion report, for
// a group whose page answers each member request after a set delay.
//
//   QT_QPA_PLATFORM=offscreen build/bench/orvanta_run_bench [MEMBERS:DELAY_MS ...]
//
// Without arguments: 3000 members at 150 ms, and 205 members at 0 ms and at 3000 ms. Goal: at
// most 1.3 times the page's own loading time (its member requests times the delay) plus 3 s.
// Beside each run, the same page alone at its best pace (it scrolls itself the moment each
// answer's rows are in and keeps the rows loaded before out of layout), and the ratios of the
// run and of its page wait to it.
// The page wait once stepped at one scroll per two-second tick; that wait is shown beside.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "e2e/OffscreenBrowser.h"
#include "e2e/RealPageData.h"
#include "e2e/RealPageServer.h"
#include "e2e/ServeEvents.h"
#include "e2e/WindowOnPage.h"
#include "fakes/FakeDialogs.h"
#include "page/WebEngineBrowser.h"
#include "run/ExtractionRun.h"

namespace {

struct Case {
    int members;
    int delayMs;
};

struct Timing {
    double seconds = -1;  // negative: the run did not end in a report
    double loadingSeconds = 0;
    // The page alone, scrolling itself the moment each answer's rows are in and keeping the rows
    // already loaded out of layout: the best pace the page allows.
    double pageAloneSeconds = -1;
    double beforeWaitSeconds = 0;    // from the start command to the page wait
    double waitSeconds = 0;          // the page wait alone
    double climbSeconds = 0;         // from the run's end, its files written, to the report box
    double readAndFilesSeconds = 0;  // from the end of the page wait to the files written
    int requests = 0;
    bool complete = false;
};

// The page on its own in the program's browser, scrolling itself the moment each answer's rows
// are in and taking the rows loaded before out of layout: from the group's opening to its last
// rows, in seconds, or a negative figure when it did not get there.
double pageAlone(WebEngineBrowser& browser, const RealPageServer& server, const RealGroup& group) {
    QWebEnginePage* page = browser.view()->page();
    browser.navigate(
        server.url("member.html?self=2#gid=" + QString::fromStdString(group.gid)).toStdString());
    // Shared with the answers of the page, which may come after the wait is over.
    struct Look {
        QVariant loadedAll;
        bool asked = false;
    };
    const auto look = std::make_shared<Look>();
    serveUntil(
        [&] {
            if (!look->asked) {
                look->asked = true;
                page->runJavaScript("window.loadedAllMs === undefined ? null : window.loadedAllMs",
                                    [look](const QVariant& v) {
                                        look->loadedAll = v;
                                        look->asked = false;
                                    });
            }
            return !look->loadedAll.isNull() && look->loadedAll.toDouble() > 0;
        },
        1'800'000);
    const QVariant loadedAll = look->loadedAll;
    return loadedAll.isNull() ? -1 : loadedAll.toDouble() / 1000.0;
}

Timing run(const Case& c) {
    const RealGroup group = generatedGroup("611000001", "计时群", c.members, true, true);
    RealPageServer server{{group}};
    server.setRequestDelayMs(c.delayMs);
    WindowOnPage onPage{server.memberPageUrl().toStdString()};
    WebEngineBrowser& browser = onPage.browser;
    FakeDialogs& dialogs = onPage.dialogs;
    MainWindow& form = onPage.form;
    onPage.logIn(server.loginUrl().toStdString());
    Timing timing;
    const std::string count = std::to_string(c.members);
    if (!serveUntil(
            [&] {
                return form.groupNumberBox->currentText().toStdString() == group.gid &&
                       form.memberCountBox->currentText().toStdString() == count;
            },
            60'000 + 2 * c.delayMs)) {
        std::fprintf(stderr, "the group did not open\n");
        return timing;
    }
    // Side by side in one run: the page alone first, then the program on the same page afresh.
    timing.pageAloneSeconds = pageAlone(browser, server, group);
    browser.navigate(server.memberPageUrl().toStdString() + "#gid=" + group.gid);
    if (!serveUntil(
            [&] {
                return form.groupNumberBox->currentText().toStdString() == group.gid &&
                       form.memberCountBox->currentText().toStdString() == count &&
                       browser.locationUrl().find("self=") == std::string::npos;
            },
            60'000 + 2 * c.delayMs)) {
        std::fprintf(stderr, "the group did not open again\n");
        return timing;
    }
    const int requestsBefore = server.memberRequests();
    QElapsedTimer elapsed;
    elapsed.start();
    // The run's stages are watched from a timer.
    qint64 waitStarted = -1, waitEnded = -1, ended = -1, boxOpened = -1;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const auto stage = form.run().stage();
        if (stage == ExtractionRun::Stage::Loading && waitStarted < 0) {
            waitStarted = elapsed.elapsed();
        }
        if (stage > ExtractionRun::Stage::Loading && waitStarted >= 0 && waitEnded < 0) {
            waitEnded = elapsed.elapsed();
        }
        if (stage == ExtractionRun::Stage::Reporting && ended < 0) {
            ended = elapsed.elapsed();
        }
    });
    dialogs.whileOpen = [&] { boxOpened = elapsed.elapsed(); };
    watcher.start(1);
    form.startCommand();
    const bool reported = serveUntil([&] { return !dialogs.shown.empty(); }, 1'800'000);
    timing.beforeWaitSeconds = static_cast<double>(waitStarted) / 1000.0;
    if (!reported) {
        return timing;
    }
    timing.seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;
    timing.waitSeconds = static_cast<double>(waitEnded - waitStarted) / 1000.0;
    timing.climbSeconds = static_cast<double>(boxOpened - ended) / 1000.0;
    timing.readAndFilesSeconds = static_cast<double>(ended - waitEnded) / 1000.0;
    timing.requests = server.memberRequests() - requestsBefore;
    timing.loadingSeconds = timing.requests * c.delayMs / 1000.0;
    timing.complete =
        dialogs.shown.back().text.find("提取完毕！" + count + "个邮箱") != std::string::npos;

    form.close();
    return timing;
}

}  // namespace

int main(int argc, char* argv[]) {
    prepareOffscreenBrowser();
    QApplication app(argc, argv);
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        Case c{};
        if (std::sscanf(argv[i], "%d:%d", &c.members, &c.delayMs) == 2) {
            cases.push_back(c);
        }
    }
    if (cases.empty()) {
        cases = {{3000, 150}, {205, 0}, {205, 3000}};
    }
    bool allMet = true;
    for (const Case& c : cases) {
        const Timing t = run(c);
        if (t.seconds < 0) {
            std::printf("%5d members, %4d ms: no report\n", c.members, c.delayMs);
            allMet = false;
            continue;
        }
        const double goal = 1.3 * t.loadingSeconds + 3.0;
        // One scroll per two-second tick, one load per scroll; a load slower than a tick takes
        // the ticks it overlaps.
        const int ticksPerLoad = std::max(1, (c.delayMs + 2000) / 2001);
        const double steppedWait = 2.001 * ticksPerLoad * t.requests;
        std::printf(
            "%5d members, %4d ms: %6.1f s (to the page wait %.1f s, page wait %.1f s, %d member "
            "requests, page's own loading %.1f s; goal %.1f s; a two-second step would wait "
            "%.1f s)%s\n"
            "      the page alone at its best pace: %.1f s; the run takes %.2f times that, its "
            "page "
            "wait %.2f times (goal: at most 1.10)\n"
            "      the read and the files after the wait: %.2f s; the bar's climb from the files "
            "written to the report: %.3f s (goal: at most 0.2 s)\n",
            c.members, c.delayMs, t.seconds, t.beforeWaitSeconds, t.waitSeconds, t.requests,
            t.loadingSeconds, goal, steppedWait, t.complete ? "" : " NOT COMPLETE",
            t.pageAloneSeconds, t.pageAloneSeconds > 0 ? t.seconds / t.pageAloneSeconds : 0.0,
            t.pageAloneSeconds > 0 ? t.waitSeconds / t.pageAloneSeconds : 0.0,
            t.readAndFilesSeconds, t.climbSeconds);
        allMet = allMet && t.complete && t.seconds <= goal && t.climbSeconds <= 0.2;
    }
    return allMet ? 0 : 1;
}
