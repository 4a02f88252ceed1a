// How much processor time the program takes while it waits: idle at the group list, and with
// the scanner armed and polling for a group page that does not come. The real window and the
// real Qt WebEngine run against the local member page; the figures include the browser's own
// processes.
//
//   QT_QPA_PLATFORM=offscreen build/bench/orvanta_idle_cpu [seconds]
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/MainWindow.h"
#include "e2e/MemberPageServer.h"
#include "e2e/WindowOnPage.h"
#include "page/WebEngineBrowser.h"
#include "platform/qt/BrowserEnvironment.h"
#include "run/ExtractionRun.h"

namespace {

// Processor seconds (user and system) used so far by a process and all its descendants.
double treeCpuSeconds(pid_t root) {
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    double total = 0;
    std::vector<pid_t> pending{root};
    QDir proc("/proc");
    const QStringList entries = proc.entryList(QDir::Dirs);
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                utime = std::stod(field);
            if (i == 15)
                stime = std::stod(field);
        }
        total += (utime + stime) / ticks;
        for (const QString& entry : entries) {
            bool isPid = false;
            const pid_t child = entry.toInt(&isPid);
            if (!isPid)
                continue;
            std::ifstream childStat("/proc/" + std::to_string(child) + "/stat");
            std::string childLine;
            std::getline(childStat, childLine);
            const auto childClose = childLine.rfind(')');
            if (childClose == std::string::npos)
                continue;
            std::istringstream childFields(childLine.substr(childClose + 2));
            std::string state;
            pid_t parent = 0;
            childFields >> state >> parent;
            if (parent == pid)
                pending.push_back(child);
        }
    }
    return total;
}

// Runs the event loop as the program's own loop runs it, without sleeping between events.
void serveEventsFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void measure(const char* what, int seconds) {
    const double treeBefore = treeCpuSeconds(getpid());
    const double ownBefore = ownCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    serveEventsFor(seconds * 1000);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double own = ownCpuSeconds() - ownBefore;
    const double tree = treeCpuSeconds(getpid()) - treeBefore;
    std::printf(
        "%-36s program %5.2f%%, with the browser's processes %5.2f%% of one core (%.1f s)\n", what,
        100.0 * own / wall, 100.0 * tree / wall, wall);
}

}  // namespace

int main(int argc, char* argv[]) {
    prepareBrowserEnvironment();
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;

    MemberPageServer server(ORVANTA_FIXTURES);
    if (!server.listening()) {
        return 1;
    }
    WindowOnPage onPage{server.url("member.html").toStdString()};
    MainWindow& form = onPage.form;
    form.show();
    serveEventsFor(3000);  // the page loads and the browser settles

    measure("idle at the group list", seconds);
    form.startCommand();  // not on a group page: the scanner polls for one
    measure("scanner waiting for the group page", seconds);
    form.close();
    return 0;
}
