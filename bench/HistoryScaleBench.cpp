// The history window on a large store: 50 groups of 3000 members, 100 runs each after the first,
// each run changing 1 % of a group (10 leave, 10 join, 10 take a new card). Goals: the window
// opens on its overview in under 300 ms, the distinct people and the overlaps are counted in
// under 500 ms, a 7-day report is written in under 2 s, a group's charts draw in under 100 ms, a
// search answers in under 100 ms, and the 100 runs add less than 5 MB to the store for each group
// and less than 10 MB for all of them; the bytes for each change are reported. Exits with 1 when a
// goal is missed. Every group's latest read is kept as well, every other one refused after its
// runs, so that the overview shows both kinds of result. --keep copies the store into a folder for
// a look with sqlite3; --from takes the store kept in a folder instead of making one, which skips
// the minute of saves and the store's goals.
//
//   QT_QPA_PLATFORM=offscreen build/bench/orvanta_history_scale_bench [--groups N] [--runs N]
//       [--keep FOLDER] [--from FOLDER]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/HistoryCharts.h"
#include "app/MemberHistoryWindow.h"
#include "app/OverviewPanel.h"
#include "core/TempFolder.h"
#include "history/GroupOverview.h"
#include "history/GroupRecords.h"
#include "history/HistoryReads.h"
#include "history/HistoryTexts.h"
#include "history/MemberHistory.h"
#include "history/ReportWriting.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMembers = 3000;

// Every third day from 2022-01-01, on months of 28 days, which is all a run's time needs here.
std::tm runTime(int run) {
    const int day = run * 3;
    std::tm when{};
    when.tm_year = 2022 - 1900 + day / 336;
    when.tm_mon = day % 336 / 28;
    when.tm_mday = 1 + day % 28;
    when.tm_hour = 9 + run % 10;
    return when;
}

MemberSnapshot firstMembers(int group) {
    static const char* const kLevels[] = {"潜水(3)", "冒泡(25)", "活跃(130)", "话唠(560)"};
    MemberSnapshot members;
    members.reserve(kMembers);
    for (int i = 0; i < kMembers; ++i) {
        char joined[16];
        char spoke[16];
        std::snprintf(joined, sizeof joined, "%04d/%02d/%02d", 2013 + i % 9, 1 + i % 12,
                      1 + i % 28);
        std::snprintf(spoke, sizeof spoke, "%04d/%02d/%02d", 2021 + i % 2, 1 + i % 12, 1 + i % 28);
        members.push_back({std::to_string(100000000LL + group * 1000000LL + i * 7LL),
                           "群友" + std::to_string(group) + "号" + std::to_string(i),
                           i % 2 ? "名片" + std::to_string(i) : "", joined, spoke, kLevels[i % 4],
                           ""});
    }
    return members;
}

// The next run of a group: 10 members leave, 10 join, 10 take a new card.
void changeOnePercent(MemberSnapshot& members, int group, int run) {
    for (int k = 0; k < 10; ++k) {
        const std::size_t at = static_cast<std::size_t>((run * 97 + k * 301) % kMembers);
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(at));
    }
    for (int k = 0; k < 10; ++k) {
        members.push_back({std::to_string(900000000LL + group * 100000LL + run * 10LL + k),
                           "新人" + std::to_string(run) + "-" + std::to_string(k), "", "2024/01/01",
                           "-", "潜水(0)", ""});
    }
    for (int k = 0; k < 10; ++k) {
        const std::size_t at = static_cast<std::size_t>((run * 131 + k * 271 + 50) % kMembers);
        members[at].card = "第" + std::to_string(run) + "次的名片";
    }
}

std::uintmax_t storeBytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(kHistoryFileName, 0) == 0) {
            bytes += entry.file_size();
        }
    }
    return bytes;
}

double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

bool goal(const char* what, double value, double limit, const char* unit) {
    const bool met = value < limit;
    std::printf("%-44s %10.1f %s  (goal < %.0f %s)%s\n", what, value, unit, limit, unit,
                met ? "" : "  MISSED");
    return met;
}

// Saves the first runs and then the changing ones, and reports the store's growth; false when a
// goal is missed. Exits with 2 when a run cannot be saved.
bool makeStore(MemberHistory& history, int groups, int runs, const fs::path& folder) {
    std::vector<MemberSnapshot> members;
    QElapsedTimer saving;
    saving.start();
    for (int g = 0; g < groups; ++g) {
        members.push_back(firstMembers(g));
        const Result<SavedRun> save = history.saveRun(
            std::to_string(318420000 + g), "群" + std::to_string(g), runTime(0), members[g]);
        if (!save) {
            std::printf("%s\n", historySaveProblem(save).c_str());
            std::exit(2);
        }
    }
    const std::uintmax_t before = storeBytes(folder);
    double slowestSave = 0;
    for (int run = 1; run <= runs; ++run) {
        for (int g = 0; g < groups; ++g) {
            changeOnePercent(members[g], g, run);
            QElapsedTimer one;
            one.start();
            const Result<SavedRun> save = history.saveRun(
                std::to_string(318420000 + g), "群" + std::to_string(g), runTime(run), members[g]);
            slowestSave = std::max(slowestSave, msSince(one));
            if (!save) {
                std::printf("%s\n", historySaveProblem(save).c_str());
                std::exit(2);
            }
        }
    }
    const std::uintmax_t after = storeBytes(folder);
    std::printf("store of %d groups x %d runs x %d members made in %.0f s (slowest save %.0f ms)\n",
                groups, runs + 1, kMembers, msSince(saving) / 1000, slowestSave);
    std::printf("store: %.1f MB after the first runs, %.1f MB after %d more\n",
                static_cast<double>(before) / 1e6, static_cast<double>(after) / 1e6, runs);

    const double growth = static_cast<double>(after) - static_cast<double>(before);
    // Each run of a group: 10 joins, 10 leaves and 10 new cards.
    const double changes = 30.0 * runs * groups;
    std::printf("store: %.0f bytes for each change\n", growth / changes);
    bool met = goal("store growth over the runs, for each group", growth / 1e6 / groups, 5, "MB");
    met &= goal("store growth over the runs, all groups", growth / 1e6, 10, "MB");

    return met;
}

// Keeps each group's latest read after its runs: a complete one for the even groups, a refused
// one for the odd. Exits with 2 when a read cannot be kept.
void keepLatestReads(const MemberHistory& history, int groups, int runs) {
    for (int g = 0; g < groups; ++g) {
        ReadOutcome read;
        if (g % 2 == 1) {
            read.kind = ReadOutcome::Kind::Refused;
            read.refusal = ReadOutcome::Refusal::OwnersAndAdminsOnly;
        }
        const Result<LatestReadKept> kept =
            keepLatestRead(history.folder(), std::to_string(318420000 + g),
                           "群" + std::to_string(g), runTime(runs + 1), read);
        if (!kept) {
            std::printf("%s\n", latestReadProblem(kept).c_str());
            std::exit(2);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int groups = 50;
    int runs = 100;
    std::string keepIn;
    std::string keptIn;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--groups") == 0) {
            groups = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keepIn = argv[i + 1];
        } else if (std::strcmp(argv[i], "--from") == 0) {
            keptIn = argv[i + 1];
        }
    }
    TempFolder folder;
    MemberHistory history(folder.str());
    bool met = true;
    if (keptIn.empty()) {
        met = makeStore(history, groups, runs, folder.path());
    } else {
        std::error_code ec;
        fs::copy_file(fs::path(keptIn) / "store.sqlite", pathFromUtf8(history.path()), ec);
        if (ec) {
            std::printf("no store in %s\n", keptIn.c_str());
            return 2;
        }
        groups = static_cast<int>(history.groups()->size());
        runs = static_cast<int>(history.groups()->front().runs.size()) - 1;
    }
    keepLatestReads(history, groups, runs);

    QElapsedTimer opening;
    opening.start();
    auto* window = new MemberHistoryWindow(folder.str(), nullptr);
    window->show();
    QApplication::processEvents();
    met &= goal("history window opened and shown, on its overview", msSince(opening), 300, "ms");
    std::printf("  the overview shows %d groups\n", window->overview->table->rowCount());
    const Result<std::vector<LatestRead>> reads = latestReads(folder.str());
    int notComplete = 0;
    for (int r = 0; r < window->overview->table->rowCount(); ++r) {
        const QTableWidgetItem* result = window->overview->table->item(r, 4);
        notComplete += result && result->text() != QStringLiteral("完整") ? 1 : 0;
    }
    std::printf("  %zu latest reads kept, %d of them shown as not complete\n",
                reads ? reads->size() : 0, notComplete);

    QElapsedTimer people;
    people.start();
    const Result<std::vector<GroupRecord>> records = readGroupRecords(history);
    const PeopleFigures figures = records ? peopleAcross(*records) : PeopleFigures{};
    met &= goal("distinct people and overlaps read and counted", msSince(people), 500, "ms");
    std::printf("  %zu people, %zu in two groups or more\n", figures.distinct, figures.inSeveral);

    QElapsedTimer reporting;
    reporting.start();
    const std::string reportEnd = history.groups()->front().runs.back().time;
    const Result<WrittenReport> report =
        writeReportFor(folder.str(), {daysBefore(reportEnd, 7), reportEnd}, {});
    met &= goal("a 7-day report read and written", msSince(reporting), 2000, "ms");
    std::printf("  %s\n", report ? report->summary.c_str() : "the report was not written");

    window->pages->setCurrentWidget(window->charts);
    QApplication::processEvents();
    double slowestChart = 0;
    for (int g = 0; g < std::min(groups, 10); ++g) {
        QElapsedTimer drawing;
        drawing.start();
        window->charts->showGroup(std::to_string(318420000 + g), "群" + std::to_string(g));
        window->charts->chartsArea->grab();
        slowestChart = std::max(slowestChart, msSince(drawing));
    }
    met &= goal("a group's charts read and drawn (slowest)", slowestChart, 100, "ms");

    const struct {
        const char* label;
        std::string text;
    } searches[] = {
        {"search by number", std::to_string(100000000LL + (groups - 1) * 1000000LL + 700)},
        {"search by part of a nick (many, cut)", "号12"},
        {"search by part of a card (one in each group)", "名片2999"},
        {"search for no one", "没有这个人"},
    };
    for (const auto& s : searches) {
        QElapsedTimer searching;
        searching.start();
        const Result<MemberSearch> found = history.findMembers(s.text);
        const double ms = msSince(searching);
        std::printf("  %zu stays found%s\n", found ? found->stays.size() : 0,
                    found && found->cut ? ", cut" : "");
        met &= goal(s.label, ms, 100, "ms");
    }
    delete window;
    if (!keepIn.empty()) {
        std::error_code ec;
        fs::copy_file(pathFromUtf8(history.path()), fs::path(keepIn) / "store.sqlite",
                      fs::copy_options::overwrite_existing, ec);
    }
    return met ? 0 : 1;
}
