// Fifty extraction runs in one process: the real window with the real Qt WebEngine, offscreen,
// against the local member page of tests/fixtures served on 127.0.0.1, with the window's timers
// a hundred times faster. After every run it notes the program's resident memory (VmRSS of
// /proc/self/status) and its open file descriptors (/proc/self/fd).
//
//   QT_QPA_PLATFORM=offscreen build/bench/orvanta_soak [--runs N]
//
// Goals: resident memory grows less than 10 % from the 5th run to the last, and the number of
// open descriptors does not grow from the 5th run on. The exit code is 0 when both are met.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "core/TempFolder.h"
#include "e2e/MemberPageServer.h"
#include "e2e/ServeEvents.h"
#include "e2e/WindowOnPage.h"
#include "fakes/FakeDialogs.h"
#include "page/WebEngineBrowser.h"
#include "platform/qt/BrowserEnvironment.h"
#include "run/ExtractionRun.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFirstCountedRun = 5;

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Each open descriptor with what it refers to.
std::map<int, std::string> openDescriptors() {
    std::map<int, std::string> open;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(entry.path(), linkError);
        open[std::atoi(entry.path().filename().c_str())] = target.string();
    }
    return open;
}

class Soak {
public:
    explicit Soak(const std::string& memberPage) : memberPage_(memberPage) { form_.show(); }
    ~Soak() { form_.close(); }
    Soak(const Soak&) = delete;
    Soak& operator=(const Soak&) = delete;

    // The group list shows, the user clicks group 123456, starts the run and waits for the
    // report and for the window to go back to group selection.
    bool run() {
        if (!serveUntil([&] { return web_.locationUrl() == memberPage_; }) || !groupLinkShown()) {
            return false;
        }
        web_.view()->page()->runJavaScript("document.getElementById('g123456').click()");
        // The boxes still hold the previous run's group until the page shows it again.
        if (!serveUntil([&] {
                return web_.locationUrl() == memberPage_ + "#gid=123456" &&
                       form_.groupNumberBox->currentText() == "123456" &&
                       form_.memberCountBox->currentText() == "35";
            })) {
            return false;
        }
        const std::size_t reports = dialogs_.shown.size();
        form_.startCommand();
        return serveUntil([&] {
                   return dialogs_.shown.size() > reports &&
                          form_.run().stage() == ExtractionRun::Stage::Idle &&
                          web_.locationUrl() == memberPage_;
               }) &&
               dialogs_.shown.size() == reports + 1 &&
               dialogs_.shown.back().text.starts_with("提取完毕！35个邮箱");
    }

    // Each run must write the group's files afresh.
    void removeAddressFile() const { fs::remove(addressFile()); }
    std::size_t addressLines() const {
        const std::string text = readBytes(addressFile());
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

private:
    fs::path addressFile() const {
        return folder_.path() / "QQ群成员邮箱" / "测试群群(123456)成员QQ邮箱.txt";
    }
    bool groupLinkShown() {
        // The answers may outlive this frame, so they write into shared state.
        auto shown = std::make_shared<bool>(false);
        auto asking = std::make_shared<bool>(false);
        return serveUntil([&] {
            if (!*asking && !*shown) {
                *asking = true;
                web_.view()->page()->runJavaScript("!!document.getElementById('g123456')",
                                                   [shown, asking](const QVariant& result) {
                                                       *shown = result.toBool();
                                                       *asking = false;
                                                   });
            }
            return *shown;
        });
    }

    std::string memberPage_;
    WindowOnPage window_{memberPage_, 100.0};
    TempFolder& folder_ = window_.folder;
    WebEngineBrowser& web_ = window_.browser;
    FakeDialogs& dialogs_ = window_.dialogs;
    MainWindow& form_ = window_.form;
};

}  // namespace

int main(int argc, char* argv[]) {
    prepareBrowserEnvironment();
    QApplication app(argc, argv);
    int runs = 50;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(kFirstCountedRun + 1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
            return 2;
        }
    }

    MemberPageServer server(ORVANTA_FIXTURES);
    if (!server.listening()) {
        std::fprintf(stderr, "the page server could not listen\n");
        return 1;
    }
    Soak soak(server.url("member.html").toStdString());

    std::printf("run   seconds   members   VmRSS KiB   open fds\n");
    int complete = 0;
    long rssAtFirst = 0;
    std::map<int, std::string> fdsAtFirst;
    std::size_t mostFds = 0;
    long rss = 0;
    QElapsedTimer clock;
    for (int run = 1; run <= runs; ++run) {
        clock.start();
        soak.removeAddressFile();
        if (!soak.run()) {
            std::fprintf(stderr, "run %d did not finish\n", run);
            return 1;
        }
        // One line per member and one more. With the scroller a hundred times faster, the page
        // may not yet have added the rows of one scroll when the next one comes, so that a run
        // can end its page wait before all 35 members are on the page.
        const std::size_t lines = soak.addressLines();
        if (lines < 11) {
            std::fprintf(stderr, "run %d wrote %zu address lines\n", run, lines);
            return 1;
        }
        complete += lines == 36 ? 1 : 0;
        rss = residentKiB();
        const std::map<int, std::string> fds = openDescriptors();
        std::printf("%3d   %7.2f   %7zu   %9ld   %8zu\n", run, clock.elapsed() / 1000.0, lines - 1,
                    rss, fds.size());
        std::fflush(stdout);
        if (run == kFirstCountedRun) {
            rssAtFirst = rss;
            fdsAtFirst = fds;
        }
        if (run >= kFirstCountedRun) {
            mostFds = std::max(mostFds, fds.size());
        }
        if (run == runs) {
            for (const auto& [fd, target] : fds) {
                if (!fdsAtFirst.contains(fd)) {
                    std::printf("      new since run %d: fd %d -> %s\n", kFirstCountedRun, fd,
                                target.c_str());
                }
            }
        }
    }

    std::printf("\nruns that read all 35 members: %d of %d\n", complete, runs);
    const double growth = 100.0 * static_cast<double>(rss - rssAtFirst) / rssAtFirst;
    const bool memoryMet = growth < 10.0;
    const bool fdsMet = mostFds <= fdsAtFirst.size();
    std::printf(
        "VmRSS after run %d: %ld KiB, after run %d: %ld KiB, growth %.1f %% (goal < 10 %%): %s\n",
        kFirstCountedRun, rssAtFirst, runs, rss, growth, memoryMet ? "met" : "MISSED");
    std::printf("open fds after run %d: %zu, most after any later run: %zu (goal: no growth): %s\n",
                kFirstCountedRun, fdsAtFirst.size(), mostFds, fdsMet ? "met" : "MISSED");
    return memoryMet && fdsMet ? 0 : 1;
}
