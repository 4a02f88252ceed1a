// The file tools against the standard tools on a corpus of 200 address files of 3000 addresses
// each, half of which repeat across files: the merge against awk '!seen[$0]++', the single-line
// conversion against paste -s -d ';', each pair timed in the same run, and the longest time the
// window's events wait while the File menu's merge runs over the same files.
//
//   build/bench/orvanta_tools_bench [rounds]
//
// Exits with 1 when a goal is missed: merge at most half of awk's time, conversion no slower than
// paste, longest wait for events under 50 ms.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Settings.h"
#include "fakes/FakeDialogs.h"
#include "fakes/FakeLauncher.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"
#include "results/ResultStore.h"
#include "tools/AddressText.h"
#include "tools/CommandRun.h"
#include "tools/EmailMerge.h"
#include "tools/FileMenuCommands.h"
#include "tools/FolderFiles.h"

extern char** environ;

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 200;
constexpr int kAddressesPerFile = 3000;

double millisecondsSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Each file holds 1500 addresses of its own and 1500 drawn from a pool that all files share, in
// mixed order, and ends with one more CR LF as an extraction writes it.
std::vector<std::string> writeCorpus(const fs::path& folder) {
    std::mt19937 random(20240601);
    std::vector<std::string> pool;
    for (int i = 0; i < 20000; ++i) {
        pool.push_back(std::to_string(100000000 + random() % 900000000) + "@qq.com");
    }
    std::vector<std::string> paths;
    long own = 10000;
    for (int f = 0; f < kFiles; ++f) {
        std::vector<std::string> lines;
        for (int i = 0; i < kAddressesPerFile / 2; ++i) {
            lines.push_back(std::to_string(own++) + "@qq.com");
            lines.push_back(pool[random() % pool.size()]);
        }
        std::shuffle(lines.begin(), lines.end(), random);
        std::string bytes;
        for (const std::string& line : lines) {
            bytes += line + "\r\n";
        }
        bytes += "\r\n";
        const fs::path path = folder / ("G" + std::to_string(1000 + f) + "群成员QQ邮箱.txt");
        std::ofstream(path, std::ios::binary) << bytes;
        paths.push_back(path.string());
    }
    return paths;
}

// Runs a program with an argument list, its standard output going to `output`.
bool runTool(const std::vector<std::string>& arguments, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The merge core as the commands use it: read each file, merge, write the result once.
EmailMerge mergeCore(const std::vector<std::string>& paths, const std::string& output) {
    EmailMerge merge;
    merge.reserve(totalSize(paths));
    for (const std::string& path : paths) {
        if (const auto bytes = readFileBytes(pathFromUtf8(path))) {
            merge.add(*bytes);
        }
    }
    std::ofstream(output, std::ios::binary) << merge.text();
    return merge;
}

// The conversion core: each file on one line, all of them into one output as paste writes them.
void convertCore(const std::vector<std::string>& paths, const std::string& output) {
    std::ofstream out(output, std::ios::binary);
    for (const std::string& path : paths) {
        if (const auto bytes = readFileBytes(pathFromUtf8(path))) {
            out << toSingleLine(*bytes);
        }
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Real time, and a record of the longest stretch in which the window's events could not run.
class GapClock : public Clock {
public:
    Steady::time_point last = Steady::now();
    double longestMs = 0;
    int pumps = 0;

    void mark() {
        longestMs = std::max(longestMs, millisecondsSince(last));
        last = Steady::now();
    }
    std::unique_ptr<Timer> createTimer(int, bool, std::function<void()>) override {
        return nullptr;
    }
    void processPending() override {
        ++pumps;
        mark();
    }
    std::int64_t nowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   Steady::now().time_since_epoch())
            .count();
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path root = fs::temp_directory_path() /
                          ("orvanta-tools-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(root);
    const struct RemoveAtExit {
        fs::path path;
        ~RemoveAtExit() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } removeAtExit{root};
    createResultFolders(root.string());
    const fs::path emailFolder = root / std::string(kEmailFolder);
    const std::vector<std::string> paths = writeCorpus(emailFolder);
    const std::string ours = (root / "ours.txt").string();
    const std::string theirs = (root / "theirs.txt").string();

    std::vector<std::string> awk = {"awk", "!seen[$0]++"};
    std::vector<std::string> paste = {"paste", "-s", "-d", ";"};
    awk.insert(awk.end(), paths.begin(), paths.end());
    paste.insert(paste.end(), paths.begin(), paths.end());

    std::vector<double> mergeMs, awkMs, convertMs, pasteMs;
    EmailMerge lastMerge;
    for (int round = 0; round < rounds; ++round) {
        auto start = Steady::now();
        lastMerge = mergeCore(paths, ours);
        mergeMs.push_back(millisecondsSince(start));
        start = Steady::now();
        if (!runTool(awk, theirs)) {
            std::fprintf(stderr, "awk did not run\n");
            return 2;
        }
        awkMs.push_back(millisecondsSince(start));

        start = Steady::now();
        convertCore(paths, ours);
        convertMs.push_back(millisecondsSince(start));
        start = Steady::now();
        if (!runTool(paste, theirs)) {
            std::fprintf(stderr, "paste did not run\n");
            return 2;
        }
        pasteMs.push_back(millisecondsSince(start));
    }

    // The File menu's merge over the same folder, with the report answered No; the worst round
    // counts.
    std::vector<double> commandMs;
    double longestWaitMs = 0;
    int pumps = 0;
    for (int round = 0; round < rounds; ++round) {
        FakeDialogs dialogs;
        FakeLauncher launcher;
        GapClock clock;
        WindowLife life;
        dialogs.whileOpen = [&] { clock.mark(); };
        CommandGate gate(dialogs, clock, life, nullptr);
        FileMenuCommands commands(root.string(), dialogs, launcher, gate);
        clock.last = Steady::now();
        const auto start = Steady::now();
        commands.mergeAddressFiles();
        commandMs.push_back(millisecondsSince(start));
        longestWaitMs = std::max(longestWaitMs, clock.longestMs);
        pumps = clock.pumps;
    }

    const double mergeRatio = median(mergeMs) / median(awkMs);
    const double convertRatio = median(convertMs) / median(pasteMs);
    std::printf("corpus: %d files x %d addresses, %d kept, %d repeats dropped\n", kFiles,
                kAddressesPerFile, lastMerge.mergedCount(), lastMerge.removedCount());
    std::printf("merge     %8.1f ms   awk   %8.1f ms   ratio %.2f (goal <= 0.50)\n",
                median(mergeMs), median(awkMs), mergeRatio);
    std::printf("convert   %8.1f ms   paste %8.1f ms   ratio %.2f (goal <= 1.00)\n",
                median(convertMs), median(pasteMs), convertRatio);
    std::printf(
        "File menu merge %8.1f ms, %d event pumps, longest wait for events %.1f ms "
        "(goal < 50)\n",
        median(commandMs), pumps, longestWaitMs);

    const bool met = mergeRatio <= 0.5 && convertRatio <= 1.0 && longestWaitMs < 50;
    std::printf("%s\n", met ? "all goals met" : "a goal was missed");
    return met ? 0 : 1;
}
