// The membership history with groups of 3000 members on a real SQLite file. Goals: a run saved
// in under 100 ms, the changes between two runs in under 20 ms, and 100 runs of an unchanged
// group adding under 100 KB to the store.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>

#include "core/TempFolder.h"
#include "history/HistoryTexts.h"
#include "history/MemberHistory.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMembers = 3000;

std::tm runTime(int run) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 1 + run % 28;
    when.tm_hour = run % 24;
    when.tm_min = run % 60;
    return when;
}

// A group as the member page shows one: numbers of nine or ten digits, Chinese nicks, a card for
// half the members, dates and levels.
MemberSnapshot group(int members) {
    static const char* const kLevels[] = {"潜水(3)", "冒泡(25)", "活跃(130)", "话唠(560)"};
    MemberSnapshot snapshot;
    for (int i = 0; i < members; ++i) {
        char joined[16], spoke[16];
        std::snprintf(joined, sizeof joined, "%04d/%02d/%02d", 2013 + i % 11, 1 + i % 12,
                      1 + i % 28);
        std::snprintf(spoke, sizeof spoke, "%04d/%02d/%02d", 2023 + i % 2, 1 + i % 12, 1 + i % 28);
        snapshot.push_back({std::to_string(123456789 + i * 7919), "群友昵称" + std::to_string(i),
                            i % 2 ? "名片" + std::to_string(i) : "", joined,
                            i % 4 == 3 ? "-" : spoke, kLevels[i % 4], ""});
    }
    return snapshot;
}

// A later run of the group: 2 % renamed, 1 % gone and as many new.
MemberSnapshot changed(MemberSnapshot members, int round) {
    for (std::size_t i = static_cast<std::size_t>(round) % 50; i < members.size(); i += 50) {
        members[i].card = "新名片" + std::to_string(round);
    }
    for (std::size_t i = static_cast<std::size_t>(round) % 100 + 25; i < members.size(); i += 100) {
        members[i].number = std::to_string(900000000 + round * 10000 + static_cast<int>(i));
    }
    return members;
}

std::uintmax_t storeBytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        bytes += entry.file_size();
    }
    return bytes;
}

// Whether the run was saved; the benchmark is skipped with the reason when it was not.
bool saved(benchmark::State& state, const Result<SavedRun>& save) {
    if (!save) {
        state.SkipWithError(historySaveProblem(save).c_str());
    }
    return save.has_value();
}

void BM_SaveFirstRun(benchmark::State& state) {
    const MemberSnapshot members = group(kMembers);
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<TempFolder>();
        MemberHistory history(folder->str());
        state.ResumeTiming();
        const Result<SavedRun> save = history.saveRun("318420917", "读书会", runTime(0), members);
        benchmark::DoNotOptimize(save);
        state.PauseTiming();
        if (!save) {
            state.SkipWithError(historySaveProblem(save).c_str());
        }
        folder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveFirstRun)->Unit(benchmark::kMillisecond);

void BM_SaveRun(benchmark::State& state) {
    const bool changes = state.range(0) != 0;
    TempFolder folder;
    MemberHistory history(folder.str());
    const MemberSnapshot members = group(kMembers);
    if (!saved(state, history.saveRun("318420917", "读书会", runTime(0), members))) {
        return;
    }
    int run = 0;
    for (auto _ : state) {
        ++run;
        const Result<SavedRun> save = history.saveRun("318420917", "读书会", runTime(run),
                                                      changes ? changed(members, run) : members);
        if (!save) {
            state.SkipWithError(historySaveProblem(save).c_str());
        }
        benchmark::DoNotOptimize(save);
    }
    state.SetLabel(changes ? "3 % of the members changed" : "unchanged");
}
BENCHMARK(BM_SaveRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ChangesBetweenTwoRuns(benchmark::State& state) {
    TempFolder folder;
    MemberHistory history(folder.str());
    const MemberSnapshot members = group(kMembers);
    const Result<SavedRun> first = history.saveRun("1", "群", runTime(0), members);
    const Result<SavedRun> between = history.saveRun("1", "群", runTime(1), changed(members, 1));
    const Result<SavedRun> last = history.saveRun("1", "群", runTime(2), changed(members, 2));
    if (!saved(state, first) || !saved(state, between) || !saved(state, last)) {
        return;
    }
    const std::int64_t from = first->run.id;
    const std::int64_t to = last->run.id;
    for (auto _ : state) {
        const Result<HistoryComparison> comparison = history.changesBetween(from, to);
        benchmark::DoNotOptimize(comparison);
    }
    state.counters["changes"] =
        static_cast<double>(history.changesBetween(from, to)->changes.size());
}
BENCHMARK(BM_ChangesBetweenTwoRuns)->Unit(benchmark::kMillisecond);

void BM_CompareWithLatestRun(benchmark::State& state) {
    TempFolder folder;
    MemberHistory history(folder.str());
    const MemberSnapshot members = group(kMembers);
    if (!saved(state, history.saveRun("1", "群", runTime(0), members))) {
        return;
    }
    const MemberSnapshot later = changed(members, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(history.compareWithLatestRun("1", later));
    }
}
BENCHMARK(BM_CompareWithLatestRun)->Unit(benchmark::kMillisecond);

// Not a timing: the store's growth over 100 unchanged runs, as counters.
void BM_StoreGrowthOver100UnchangedRuns(benchmark::State& state) {
    for (auto _ : state) {
        TempFolder folder;
        MemberHistory history(folder.str());
        const MemberSnapshot members = group(kMembers);
        if (!saved(state, history.saveRun("318420917", "读书会", runTime(0), members))) {
            return;
        }
        const std::uintmax_t first = storeBytes(folder.path());
        for (int run = 1; run <= 100; ++run) {
            if (!saved(state, history.saveRun("318420917", "读书会", runTime(run), members))) {
                return;
            }
        }
        const std::uintmax_t after = storeBytes(folder.path());
        state.counters["first_run_KB"] = static_cast<double>(first) / 1000;
        state.counters["after_100_KB"] = static_cast<double>(after) / 1000;
        state.counters["growth_KB"] =
            (static_cast<double>(after) - static_cast<double>(first)) / 1000;
        if (after - first >= 100'000) {
            state.SkipWithError("100 unchanged runs added 100 KB or more");
        }
    }
}
BENCHMARK(BM_StoreGrowthOver100UnchangedRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt finds its SQL driver plugins through the application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
