// The list of members who have gone quiet, for a group of 3000 members. Goal: the list follows a
// change of its settings in under 50 ms, in the history window as the user sees it.
//
//   QT_QPA_PLATFORM=offscreen build/bench/orvanta_quiet_bench
//
// Prints, for the pure list and for the window's panel: working out every member's days when a
// group is shown (the panel also reads the run from the history on disk), and the median and
// slowest of the updates as both settings step through their ranges.
#include <QApplication>
#include <QSpinBox>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/QuietMembersPanel.h"
#include "core/TempFolder.h"
#include "history/HistoryTexts.h"
#include "history/MemberHistory.h"
#include "history/QuietMembers.h"

namespace {

constexpr int kMembers = 3000;
constexpr double kGoalMs = 50;

// A group of the size the service allows at most: an owner and ten admins, a quarter who never
// spoke, joins from before 2012 to the last weeks, last messages over two years.
MemberSnapshot group() {
    MemberSnapshot members;
    for (int i = 0; i < kMembers; ++i) {
        char joined[32], spoke[32];
        std::snprintf(joined, sizeof joined, "%04d/%02d/%02d", 2013 + i % 12, 1 + i % 12,
                      1 + i % 28);
        std::snprintf(spoke, sizeof spoke, "%04d/%02d/%02d", 2023 + i % 2, 1 + i % 12, 1 + i % 28);
        SnapshotMember m;
        m.number = std::to_string(123456789 + i * 7919);
        m.nick = "群友昵称" + std::to_string(i);
        m.card = i % 2 ? "名片" + std::to_string(i) : "";
        m.joined = i % 37 == 20 ? "2012年5月以前" : joined;
        m.lastSpoke = i % 4 == 3 ? "-" : spoke;
        m.level = "冒泡(25)";
        m.role = i == 0 ? "群主" : i % 300 == 7 ? "管理员" : "成员";
        members.push_back(std::move(m));
    }
    return members;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct Updates {
    double median = 0;
    double slowest = 0;
    int count = 0;
};

// Steps the silent days from 0 to 720 and the days in the group from 0 to 360, each alone.
Updates timeUpdates(const std::function<void(const QuietSettings&)>& update) {
    std::vector<double> times;
    for (int days = 0; days <= 720; days += 15) {
        const auto start = std::chrono::steady_clock::now();
        update({days, 30});
        times.push_back(msSince(start));
    }
    for (int days = 0; days <= 360; days += 15) {
        const auto start = std::chrono::steady_clock::now();
        update({180, days});
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back(), static_cast<int>(times.size())};
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const MemberSnapshot members = group();
    const DetailDate runDay{2025, 1, 15};

    auto start = std::chrono::steady_clock::now();
    const QuietMembers quiet(members, runDay);
    const double daysMs = msSince(start);
    std::size_t listed = 0;
    const Updates pure =
        timeUpdates([&](const QuietSettings& settings) { listed += quiet.list(settings).size(); });

    TempFolder folder;
    MemberHistory history(folder.str());
    std::tm when{};
    when.tm_year = 2025 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 15;
    if (const Result<SavedRun> saved = history.saveRun("611000001", "计时群", when, members);
        !saved) {
        std::fprintf(stderr, "%s\n", historySaveProblem(saved).c_str());
        return 2;
    }
    const auto groups = history.groups();
    QuietMembersPanel panel(folder.str(), nullptr, nullptr);
    panel.resize(760, 400);
    panel.show();
    start = std::chrono::steady_clock::now();
    panel.showGroup(&groups->front());
    QApplication::processEvents();
    const double shownMs = msSince(start);
    const Updates shown = timeUpdates([&](const QuietSettings& settings) {
        panel.silentDays->setValue(settings.daysSilent);
        panel.joinedDays->setValue(settings.daysInGroup);
        // The table draws the rows in view.
        QApplication::processEvents();
    });

    std::printf(
        "%d members: the days of every member in %.2f ms; the list for a setting in "
        "%.3f ms (median), %.3f ms at most, over %d settings (%zu listed in all)\n",
        kMembers, daysMs, pure.median, pure.slowest, pure.count, listed);
    std::printf(
        "the history window's panel: the group shown in %.1f ms (the run read from the "
        "history); a change of the settings in %.2f ms (median), %.2f ms at most "
        "(goal: under %.0f ms)\n",
        shownMs, shown.median, shown.slowest, kGoalMs);
    return shown.slowest < kGoalMs && pure.slowest < kGoalMs ? 0 : 1;
}
