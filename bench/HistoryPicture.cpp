// Draws the history window's charts page for the READMEs: a made-up group of about 200 members
// over twelve weekly runs, the window grabbed to a PNG.
//
//   QT_QPA_PLATFORM=offscreen build/bench/orvanta_history_picture docs/history-charts.png
#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>
#include <string>

#include "app/HistoryCharts.h"
#include "app/MemberHistoryWindow.h"
#include "core/TempFolder.h"
#include "history/HistoryTexts.h"
#include "history/MemberHistory.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PICTURE.png\n", argv[0]);
        return 2;
    }
    TempFolder folder;
    MemberHistory history(folder.str());
    MemberSnapshot members;
    for (int i = 0; i < 200; ++i) {
        members.push_back({std::to_string(20000 + i), "书友" + std::to_string(i), "", "2021/05/01",
                           "2024/02/01", "冒泡(25)", ""});
    }
    // Joins and leaves of each week: a busy start, a quiet middle, a drop, then a recovery.
    const int joins[] = {0, 12, 9, 6, 3, 2, 1, 0, 4, 10, 7, 5};
    const int leaves[] = {0, 2, 3, 1, 4, 2, 3, 15, 2, 1, 2, 3};
    int next = 30000;
    for (int week = 0; week < 12; ++week) {
        for (int k = 0; k < leaves[week] && !members.empty(); ++k) {
            members.erase(members.begin() + (week * 7 + k * 13) % members.size());
        }
        for (int k = 0; k < joins[week]; ++k) {
            members.push_back(
                {std::to_string(next++), "新书友", "", "2024/03/01", "-", "潜水(0)", ""});
        }
        std::tm when{};
        when.tm_year = 2024 - 1900;
        when.tm_mon = 2 + (week * 7) / 28;
        when.tm_mday = 1 + (week * 7) % 28;
        when.tm_hour = 20;
        if (const Result<SavedRun> saved = history.saveRun("318420917", "读书会", when, members);
            !saved) {
            std::fprintf(stderr, "%s\n", historySaveProblem(saved).c_str());
            return 2;
        }
    }
    MemberHistoryWindow window(folder.str(), nullptr);
    window.resize(860, 700);
    window.show();
    window.pages->setCurrentWidget(window.charts);
    QApplication::processEvents();
    window.charts->showPoint(7);
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
