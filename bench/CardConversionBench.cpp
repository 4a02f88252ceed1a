// The conversion of the card folder that runs once a second while the program waits for the
// group's page: 40 card files of 500 members each, converted again with nothing changed. Counts
// the files opened for writing in each conversion beside its time.
#include <benchmark/benchmark.h>

#include <string>

#include "core/TempFolder.h"
#include "fakes/CountingDisk.h"
#include "platform/AnsiText.h"
#include "results/ResultStore.h"
#include "results/ResultWriter.h"

namespace {

constexpr int kCards = 40;
constexpr int kMembers = 500;

void writeCardFolder(const std::string& appFolder) {
    createResultFolders(appFolder);
    for (int card = 0; card < kCards; ++card) {
        std::string text;
        for (int member = 0; member < kMembers; ++member) {
            text += "昵称" + std::to_string(member) + ",群名片" + std::to_string(member) + "," +
                    std::to_string(100000 + member) + "。\r\n";
        }
        text += "\r\n";
        writeAnsiFile(pathFromUtf8(joinUnder(joinUnder(appFolder, kCardFolder),
                                             std::to_string(card) + "群成员群名片(昵称).txt")),
                      text);
    }
}

void BM_WaitingCardConversion(benchmark::State& state) {
    TempFolder app;
    writeCardFolder(app.str());
    const auto convert = [&] {
        return convertCardFolder(app.str(), "", {}, "@qq.com", [] { return true; });
    };
    convert();
    const CountingDisk disk;
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert());
    }
    state.counters["files_opened_per_conversion"] =
        static_cast<double>(disk.openings()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaitingCardConversion)->Unit(benchmark::kMillisecond);

}  // namespace
