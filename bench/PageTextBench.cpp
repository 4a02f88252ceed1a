// Page reads on a large group: the body text of a page holding 2000 members.
#include <benchmark/benchmark.h>

#include <string>

#include "page/PageText.h"
#include "run/RunRules.h"

namespace {

std::string largeBodyText() {
    std::string body = "我的群 测试群(123456) 群成员人数: 2000/2000\n";
    for (int i = 0; i < 2000; ++i) {
        body += "\t" + std::to_string(i + 1) + "\t昵称" + std::to_string(i) + "\t群名片" +
                std::to_string(i) + "\t" + std::to_string(10000 + i) + "\t男\t2020/01/01\n";
    }
    return body;
}

void BM_MemberCountShown(benchmark::State& state) {
    const std::string body = largeBodyText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(memberCountShown(body));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_MemberCountShown);

void BM_ReadGroupFields(benchmark::State& state) {
    const GroupTitles titles{"测试:群(123456)", "群成员人数: 2000/2000"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(readGroupFields(titles));
    }
}
BENCHMARK(BM_ReadGroupFields);

}  // namespace

BENCHMARK_MAIN();
