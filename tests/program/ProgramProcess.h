#pragma once

#include <sys/prctl.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The built program started as a user starts it, from wherever its binary lies: offscreen, with
// a home folder of its own, and never outliving the test run.
class ProgramProcess {
public:
    static constexpr int kStartLimitMs = 60'000;
    static constexpr int kExitLimitMs = 60'000;

    ProgramProcess() = default;
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    ~ProgramProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kExitLimitMs);
        }
    }

    // Starts `binary` with `home` as its home and working folder, `extra` added to its
    // environment, and these arguments; false when it did not start.
    bool start(const std::filesystem::path& binary, const std::filesystem::path& home,
               const std::map<QString, QString>& extra = {}, const QStringList& arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", QString::fromStdString(home.string()));
        environment.remove("XDG_DATA_HOME");
        environment.remove("XDG_CONFIG_HOME");
        environment.remove("XDG_CACHE_HOME");
        environment.insert("QTWEBENGINE_CHROMIUM_FLAGS",
                           "--disable-gpu --no-first-run --disable-background-networking");
        for (const auto& [name, value] : extra) {
            environment.insert(name, value);
        }
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(errorsApart_ ? QProcess::SeparateChannels
                                                    : QProcess::MergedChannels);
        // The program must not outlive a test run that dies or is stopped by its time limit.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.setWorkingDirectory(QString::fromStdString(home.string()));
        process_.start(QString::fromStdString(binary.string()), arguments);
        return process_.waitForStarted(kStartLimitMs);
    }

    // Checks the running program between short waits; ends early when it exits.
    bool waitUntil(const std::function<bool()>& done, int limitMs) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.hasExpired(limitMs) || process_.state() == QProcess::NotRunning) {
                return false;
            }
            process_.waitForFinished(20);
        }
        return true;
    }

    // Whether the program has a handler of its own for every one of `wanted`, read from the
    // SigCgt mask in /proc; only then does a signal no longer kill it outright.
    bool catches(const std::vector<int>& wanted) const {
        std::ifstream status("/proc/" + std::to_string(process_.processId()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) == 0) {
                const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
                for (int signal : wanted) {
                    if ((caught >> (signal - 1) & 1) == 0) {
                        return false;
                    }
                }
                return true;
            }
        }
        return false;
    }

    // Everything the program wrote, however often asked; a program still running is killed
    // first, and where each of its threads waited then is added, so that a hang says where.
    std::string finalOutput() {
        std::string stillRunning;
        if (process_.state() != QProcess::NotRunning) {
            stillRunning = whereItWaits();
            process_.kill();
            process_.waitForFinished(kExitLimitMs);
        }
        output_ += process_.readAll().toStdString() + stillRunning;
        return output_;
    }

    // Standard error is kept apart from standard output, for finalErrors(); before start().
    void keepErrorsApart() { errorsApart_ = true; }
    // What the program wrote to standard error, once it has ended.
    std::string finalErrors() { return process_.readAllStandardError().toStdString(); }

    QProcess& process() { return process_; }

private:
    static std::string firstLine(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        return line;
    }

    // Each thread's name, state and the kernel call it waits in, its kernel stack where it may
    // be read, the program's child processes, and every thread's own stack where gdb is there to
    // read it.
    std::string whereItWaits() const {
        namespace fs = std::filesystem;
        const fs::path proc = "/proc/" + std::to_string(process_.processId());
        std::string text = "[still running]\n";
        std::error_code error;
        for (const auto& task : fs::directory_iterator(proc / "task", error)) {
            std::ifstream stack(task.path() / "stack");
            const std::string kernelStack((std::istreambuf_iterator<char>(stack)), {});
            text += "thread " + task.path().filename().string() + " " +
                    firstLine(task.path() / "comm") + " waits in " +
                    firstLine(task.path() / "wchan") + "\n" + kernelStack;
        }
        for (const auto& task : fs::directory_iterator(proc / "task", error)) {
            std::istringstream children(firstLine(task.path() / "children"));
            for (std::string child; children >> child;) {
                text += "child " + child + " " + firstLine("/proc/" + child + "/comm") + "\n";
            }
        }
        const QString gdb = QStandardPaths::findExecutable("gdb");
        if (!gdb.isEmpty()) {
            QProcess trace;
            trace.setProcessChannelMode(QProcess::MergedChannels);
            trace.start(gdb, {"-p", QString::number(process_.processId()), "-batch", "-ex",
                              "thread apply all bt 30"});
            if (trace.waitForFinished(kExitLimitMs)) {
                text += trace.readAll().toStdString();
            } else {
                trace.kill();
                trace.waitForFinished(kExitLimitMs);
            }
        }
        return text;
    }

    QProcess process_;
    std::string output_;
    bool errorsApart_ = false;
};
