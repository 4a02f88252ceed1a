// What the program costs at rest, beside what the page it shows costs on its own. In one run, two
// processes of this benchmark sit side by side on the member page built like the real one, each
// logged in with the account's first group shown: the program's real window with the real Qt
// WebEngine, and a bare QWebEngineView of the same size as its browser, the anchor. Over the same
// seconds each one's processor time is taken, of its own process and of all its processes (the
// browser's included), with its resident and proportional memory; first with the windows shown,
// then with them hidden, as in the tray. Both under Xvfb and offscreen unless one is asked for.
//
//   build/bench/orvanta_idle_cpu [--seconds N] [--platform offscreen|xvfb] [--no-blink] [--verbose]
//
// An offscreen window is always the active one, so the number box, which has the focus, blinks
// its cursor there; --no-blink stops the blinking, to tell its share apart.
//
// Goal: shown and idle, all the program's processes under 0.2 % of one core and within 1.2 times
// the bare view (or one tick of the kernel's CPU clock, where the view's time is less); hidden,
// under 0.1 %; all its processes' proportional memory within 10 % of the bare view's.
#include <sys/types.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "e2e/RealPageData.h"
#include "e2e/RealPageServer.h"
#include "e2e/ServeEvents.h"
#include "e2e/WindowOnPage.h"
#include "platform/qt/BrowserEnvironment.h"

namespace {

constexpr int kSettleMs = 5000;

std::string option(int argc, char** argv, const char* name, const std::string& fallback = {}) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return argv[i + 1];
        }
    }
    return fallback;
}

bool flag(int argc, char** argv, const char* name) {
    return std::find_if(argv + 1, argv + argc, [name](const char* argument) {
               return std::strcmp(argument, name) == 0;
           }) != argv + argc;
}

// ---- The figures of a process tree, from /proc ----

// The process and all its descendants, found by their parents.
std::vector<pid_t> processTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid) {
            continue;
        }
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        children.emplace(parent, pid);
    }
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto child = first; child != last; ++child) {
            tree.push_back(child->second);
        }
    }
    return tree;
}

// Processor seconds (user and system) a process has used so far.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A "Name:   123 kB" line of one of a process's /proc files, in KiB.
long kibOf(pid_t pid, const char* file, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(in, line)) {
        if (line.compare(0, length, name) == 0) {
            return std::atol(line.c_str() + length);
        }
    }
    return 0;
}

struct Memory {
    long ownRss = 0, allRss = 0, ownPss = 0, allPss = 0;  // KiB
    int processes = 0;
};

Memory memoryOf(pid_t root) {
    Memory memory;
    for (const pid_t pid : processTree(root)) {
        const long rss = kibOf(pid, "status", "VmRSS:");
        const long pss = kibOf(pid, "smaps_rollup", "Pss:");
        memory.allRss += rss;
        memory.allPss += pss;
        if (pid == root) {
            memory.ownRss = rss;
            memory.ownPss = pss;
        }
        ++memory.processes;
    }
    return memory;
}

double treeCpuSeconds(pid_t root) {
    double total = 0;
    for (const pid_t pid : processTree(root)) {
        total += cpuSeconds(pid);
    }
    return total;
}

// ---- The two sitters: each shows the page and does as it is told on its standard input ----

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

const char* stateName(QWebEnginePage::LifecycleState state) {
    switch (state) {
        case QWebEnginePage::LifecycleState::Active:
            return "active";
        case QWebEnginePage::LifecycleState::Frozen:
            return "frozen";
        case QWebEnginePage::LifecycleState::Discarded:
            return "discarded";
    }
    return "?";
}

// Lines on standard input: "hide" hides the window, "state" tells the page's lifecycle state,
// "quit" ends the process.
void obey(QWebEnginePage* page, std::function<void()> hide) {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, [page, hide = std::move(hide), input] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (got <= 0) {
            input->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        buffer[got] = '\0';
        if (std::strstr(buffer, "hide")) {
            hide();
        }
        if (std::strstr(buffer, "state")) {
            say(std::string("state ") + stateName(page->lifecycleState()));
        }
        if (std::strstr(buffer, "quit")) {
            QCoreApplication::quit();
        }
    });
}

int sitAsProgram(const std::string& memberPage, const std::string& login, const std::string& group,
                 bool blink) {
    if (!blink) {
        QApplication::setCursorFlashTime(0);
    }
    WindowOnPage onPage{memberPage};
    onPage.logIn(login);
    if (!onPage.showsGroup(group)) {
        say("failed: the group did not show");
        return 1;
    }
    const QSize size = onPage.browser.view()->size();
    say("ready " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
    obey(onPage.browser.view()->page(), [&] { onPage.form.hide(); });
    const int code = QApplication::exec();
    onPage.form.close();
    return code;
}

int sitAsBareView(const std::string& login, const std::string& group, const std::string& size) {
    QWebEngineProfile profile;
    QWebEngineView view;
    auto* page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    int width = 800, height = 600;
    std::sscanf(size.c_str(), "%dx%d", &width, &height);
    view.resize(width, height);
    view.show();
    view.load(QUrl(QString::fromStdString(login)));
    // Once only, before the measurement: the group's title is on the page.
    bool shown = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        page->runJavaScript(
            "(function(){var t=document.getElementById('groupTit');"
            "return t ? t.innerText : '';})()",
            [&](const QVariant& title) {
                shown = shown || title.toString().contains(QString::fromStdString(group));
            });
    });
    look.start(200);
    if (!serveUntil([&] { return shown; }, 60'000)) {
        say("failed: the group did not show");
        return 1;
    }
    look.stop();
    say("ready");
    obey(page, [&] { view.hide(); });
    const int code = QApplication::exec();
    view.setPage(nullptr);
    delete page;
    return code;
}

// ---- The conductor ----

struct Sitter {
    bool verbose = false;
    QProcess process;
    std::string ready;

    bool start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) {
        process.setProcessEnvironment(environment);
        // The browser's start-up dump stays out of the figures unless asked for.
        if (verbose) {
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        } else {
            process.setStandardErrorFile(QProcess::nullDevice());
        }
        process.start(program, arguments);
        if (!process.waitForStarted(10'000)) {
            return false;
        }
        serveUntil(
            [&] {
                while (process.canReadLine()) {
                    const std::string line = process.readLine().trimmed().toStdString();
                    if (line.rfind("ready", 0) == 0 || line.rfind("failed", 0) == 0) {
                        ready = line;
                    }
                }
                return !ready.empty() || process.state() == QProcess::NotRunning;
            },
            120'000);
        return ready.rfind("ready", 0) == 0;
    }
    // The page's lifecycle state, as the sitter tells it.
    std::string pageState() {
        tell("state");
        std::string state;
        serveUntil(
            [&] {
                while (process.canReadLine()) {
                    const std::string line = process.readLine().trimmed().toStdString();
                    if (line.rfind("state ", 0) == 0) {
                        state = line.substr(6);
                    }
                }
                return !state.empty();
            },
            5000);
        return state;
    }
    void tell(const char* line) {
        process.write(line);
        process.write("\n");
        process.waitForBytesWritten(1000);
    }
    pid_t pid() const { return static_cast<pid_t>(process.processId()); }
};

struct Figures {
    double ownCpu = 0, allCpu = 0;  // percent of one core
    double tick = 0;                // one tick of the kernel's CPU clock, in the same percent
    Memory memory;
};

// Both sitters over the same seconds.
std::pair<Figures, Figures> measure(Sitter& program, Sitter& bare, int seconds) {
    const double programOwn = cpuSeconds(program.pid()), bareOwn = cpuSeconds(bare.pid());
    const double programAll = treeCpuSeconds(program.pid()), bareAll = treeCpuSeconds(bare.pid());
    const auto start = std::chrono::steady_clock::now();
    serveUntil([] { return false; }, seconds * 1000);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Figures p, b;
    p.ownCpu = 100 * (cpuSeconds(program.pid()) - programOwn) / wall;
    p.allCpu = 100 * (treeCpuSeconds(program.pid()) - programAll) / wall;
    b.ownCpu = 100 * (cpuSeconds(bare.pid()) - bareOwn) / wall;
    b.allCpu = 100 * (treeCpuSeconds(bare.pid()) - bareAll) / wall;
    p.tick = b.tick = 100 / static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
    p.memory = memoryOf(program.pid());
    b.memory = memoryOf(bare.pid());
    return {p, b};
}

// A ratio to the bare view's figure. A CPU time under one tick of the kernel's clock reads as
// zero: against such a figure the ratio is given to one tick, as "<", or as "=" when both are.
std::string ratio(double a, double b, double tick = 0) {
    char text[32];
    if (tick > 0 && b < tick) {
        if (a < tick) {
            return "=";
        }
        std::snprintf(text, sizeof text, "<%.2fx", a / tick);
        return text;
    }
    if (b <= 0) {
        return "-";
    }
    std::snprintf(text, sizeof text, "%.2fx", a / b);
    return text;
}

bool report(const char* platform, const char* state, const Figures& p, const Figures& b,
            bool hidden, const std::string& pageStates) {
    auto mib = [](long kib) { return static_cast<double>(kib) / 1024.0; };
    std::printf("%s, window %s (page %s):\n", platform, state, pageStates.c_str());
    std::printf("  %-10s %8s %8s %9s %9s %9s %9s %5s\n", "", "own CPU", "all CPU", "own RSS",
                "all RSS", "own PSS", "all PSS", "procs");
    for (const auto& [name, f] : {std::pair{"program", &p}, std::pair{"bare view", &b}}) {
        std::printf("  %-10s %7.3f%% %7.3f%% %6.1f MiB %6.1f MiB %6.1f MiB %6.1f MiB %5d\n", name,
                    f->ownCpu, f->allCpu, mib(f->memory.ownRss), mib(f->memory.allRss),
                    mib(f->memory.ownPss), mib(f->memory.allPss), f->memory.processes);
    }
    auto kib = [](long value) { return static_cast<double>(value); };
    std::printf("  %-10s %8s %8s %9s %9s %9s %9s\n", "ratio",
                ratio(p.ownCpu, b.ownCpu, p.tick).c_str(),
                ratio(p.allCpu, b.allCpu, p.tick).c_str(),
                ratio(kib(p.memory.ownRss), kib(b.memory.ownRss)).c_str(),
                ratio(kib(p.memory.allRss), kib(b.memory.allRss)).c_str(),
                ratio(kib(p.memory.ownPss), kib(b.memory.ownPss)).c_str(),
                ratio(kib(p.memory.allPss), kib(b.memory.allPss)).c_str());
    const double memoryRatio = kib(p.memory.allPss) / std::max(1.0, kib(b.memory.allPss));
    const bool cpuMet =
        hidden ? p.allCpu < 0.1 : p.allCpu < 0.2 && p.allCpu <= 1.2 * std::max(b.allCpu, p.tick);
    const bool memoryMet = memoryRatio <= 1.1;
    std::printf("  goal: %s %s; memory within 10%% of the bare view: %s\n",
                hidden ? "all CPU under 0.1%" : "all CPU under 0.2% and within 1.2x the bare view",
                cpuMet ? "met" : "NOT met", memoryMet ? "met" : "NOT met");
    return cpuMet && memoryMet;
}

// A display of Xvfb's own for the sitters; empty when none could be started.
QString startXvfb(QProcess& xvfb) {
    for (int display = 90; display < 110; ++display) {
        if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(display)) ||
            QFile::exists(QString("/tmp/.X%1-lock").arg(display))) {
            continue;
        }
        const QString name = QString(":%1").arg(display);
        xvfb.start("Xvfb", {name, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"});
        if (!xvfb.waitForStarted(5000)) {
            return {};
        }
        if (serveUntil(
                [&] {
                    return QFile::exists(QString("/tmp/.X11-unix/X%1").arg(display)) ||
                           xvfb.state() == QProcess::NotRunning;
                },
                10'000) &&
            xvfb.state() == QProcess::Running) {
            return name;
        }
    }
    return {};
}

bool conduct(const char* platform, const RealPageServer& server, const std::string& group,
             int seconds, bool verbose, bool blink) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess xvfb;
    if (std::strcmp(platform, "xvfb") == 0) {
        const QString display = startXvfb(xvfb);
        if (display.isEmpty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return false;
        }
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
    } else {
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString login = server.loginUrl();
    const QString gid = QString::fromStdString(group);
    Sitter program, bare;
    program.verbose = bare.verbose = verbose;
    QStringList programArguments{"--sit",   "program", "--page",  server.memberPageUrl(),
                                 "--login", login,     "--group", gid};
    if (!blink) {
        programArguments << "--no-blink";
    }
    if (!program.start(self, programArguments, environment)) {
        std::fprintf(stderr, "%s: the program did not show the group (%s)\n", platform,
                     program.ready.c_str());
        return false;
    }
    const QString size = QString::fromStdString(program.ready.substr(std::strlen("ready ")));
    if (!bare.start(self, {"--sit", "bare", "--login", login, "--group", gid, "--size", size},
                    environment)) {
        std::fprintf(stderr, "%s: the bare view did not show the group (%s)\n", platform,
                     bare.ready.c_str());
        return false;
    }
    serveUntil([] { return false; }, kSettleMs);
    auto states = [&] { return program.pageState() + " / " + bare.pageState(); };
    auto [shownProgram, shownBare] = measure(program, bare, seconds);
    const bool shownMet = report(platform, "shown", shownProgram, shownBare, false, states());
    program.tell("hide");
    bare.tell("hide");
    serveUntil([] { return false; }, kSettleMs);
    auto [hiddenProgram, hiddenBare] = measure(program, bare, seconds);
    const bool hiddenMet =
        report(platform, "hidden (tray)", hiddenProgram, hiddenBare, true, states());
    for (Sitter* sitter : {&program, &bare}) {
        sitter->tell("quit");
        if (!sitter->process.waitForFinished(15'000)) {
            sitter->process.kill();
            sitter->process.waitForFinished(5000);
        }
    }
    if (xvfb.state() == QProcess::Running) {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
    return shownMet && hiddenMet;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string sit = option(argc, argv, "--sit");
    if (!sit.empty()) {
        prepareBrowserEnvironment();
        QApplication app(argc, argv);
        const std::string login = option(argc, argv, "--login");
        const std::string group = option(argc, argv, "--group");
        return sit == "program" ? sitAsProgram(option(argc, argv, "--page"), login, group,
                                               !flag(argc, argv, "--no-blink"))
                                : sitAsBareView(login, group, option(argc, argv, "--size"));
    }

    QCoreApplication app(argc, argv);
    const int seconds = std::atoi(option(argc, argv, "--seconds", "30").c_str());
    const std::string only = option(argc, argv, "--platform");
    const bool verbose = flag(argc, argv, "--verbose");
    const std::vector<RealGroup> account = fixtureAccount();
    RealPageServer server{account};
    if (!server.listening()) {
        return 1;
    }
    std::printf("over %d s each; CPU in %% of one core, memory when the seconds were over\n",
                seconds);
    bool met = true;
    for (const char* platform : {"xvfb", "offscreen"}) {
        if (only.empty() || only == platform) {
            met = conduct(platform, server, account.front().gid, seconds, verbose,
                          !flag(argc, argv, "--no-blink")) &&
                  met;
        }
    }
    return met ? 0 : 1;
}
