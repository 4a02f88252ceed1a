// A batch of ten groups against the member page built like the real one, with the real window
// and Qt WebEngine offscreen and the real clock: first each group on its own, from the start
// command to its report, then all ten in one batch, from "开始提取" to the summary.
//
//   QT_QPA_PLATFORM=offscreen build/bench/orvanta_batch_bench [--delay MS] [--members N]
//
// Goal: the batch takes at most the sum of the groups' own run times plus 5 s per group.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/BatchWindows.h"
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

constexpr int kGroups = 10;

std::vector<RealGroup> tenGroups(int members) {
    std::vector<RealGroup> account;
    for (int g = 0; g < kGroups; ++g) {
        account.push_back(generatedGroup(std::to_string(900000001 + g),
                                         "压测群" + std::to_string(g + 1), members / kGroups,
                                         g % 3 == 1, g % 2 == 0, static_cast<GroupKind>(g % 3)));
    }
    return account;
}

int option(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return std::atoi(argv[i + 1]);
        }
    }
    return fallback;
}

}  // namespace

int main(int argc, char* argv[]) {
    prepareOffscreenBrowser();
    QApplication app(argc, argv);
    const int delayMs = option(argc, argv, "--delay", 150);
    const int members = option(argc, argv, "--members", 2000);

    const std::vector<RealGroup> account = tenGroups(members);
    RealPageServer server{account};
    server.setRequestDelayMs(delayMs);
    WindowOnPage onPage{server.memberPageUrl().toStdString()};
    WebEngineBrowser& browser = onPage.browser;
    FakeDialogs& dialogs = onPage.dialogs;
    MainWindow& form = onPage.form;
    onPage.logIn(server.loginUrl().toStdString());
    if (!onPage.showsGroup(account[0].gid)) {
        std::fprintf(stderr, "the member page did not open\n");
        return 1;
    }

    std::printf("%d groups, %d members in all, %d ms per member request\n", kGroups, members,
                delayMs);
    double solo = 0;
    for (const RealGroup& group : account) {
        clickChooserEntry(browser, group.gid);
        if (!serveUntil([&] {
                return form.groupNumberBox->currentText().toStdString() == group.gid &&
                       form.run().stage() == ExtractionRun::Stage::Idle;
            })) {
            std::fprintf(stderr, "group %s did not open\n", group.gid.c_str());
            return 1;
        }
        const std::size_t reports = dialogs.shown.size();
        QElapsedTimer run;
        run.start();
        form.startCommand();
        if (!serveUntil([&] { return dialogs.shown.size() > reports; }, 600'000)) {
            std::fprintf(stderr, "group %s gave no report\n", group.gid.c_str());
            return 1;
        }
        const double seconds = static_cast<double>(run.elapsed()) / 1000.0;
        solo += seconds;
        std::printf("  on its own: %s, %zu members: %.1f s\n", group.gid.c_str(),
                    group.members.size(), seconds);
        serveUntil([&] { return form.run().stage() == ExtractionRun::Stage::Idle; });
    }

    form.openBatchWindow();
    BatchWindow* window = form.batchWindow();
    if (!window || !serveUntil([&] { return window->startButton->isEnabled(); })) {
        std::fprintf(stderr, "the batch window found no group\n");
        return 1;
    }
    QElapsedTimer batch;
    batch.start();
    window->startButton->click();
    if (!serveUntil([&] { return form.batchSummaryWindow() != nullptr; }, 1'800'000)) {
        std::fprintf(stderr, "the batch did not end\n");
        return 1;
    }
    const double batchSeconds = static_cast<double>(batch.elapsed()) / 1000.0;
    const double goal = solo + 5.0 * kGroups;
    std::printf("sum of the groups' own runs: %.1f s\n", solo);
    std::printf("batch of all ten:            %.1f s (goal: at most %.1f s; %.2f of it)\n",
                batchSeconds, goal, batchSeconds / goal);
    std::printf("member requests in all:      %d\n", server.memberRequests());
    form.close();
    return batchSeconds <= goal ? 0 : 1;
}
