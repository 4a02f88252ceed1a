// Ending by SIGTERM, SIGHUP or SIGINT: first the signal-to-event-loop bridge in this process,
// then the built program itself, started from a folder of its own and told to end by a signal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "core/TempFolder.h"
#include "e2e/ServeEvents.h"
#include "platform/qt/ExitSignals.h"
#include "program/ProgramProcess.h"

namespace fs = std::filesystem;

namespace {

struct SignalCase {
    const char* name;
    std::vector<int> sent;  // sent one right after the other
};

void PrintTo(const SignalCase& signalCase, std::ostream* out) {
    *out << signalCase.name;
}

std::string caseName(const ::testing::TestParamInfo<SignalCase>& info) {
    return info.param.name;
}

// Lets everything that is already pending run, the pipe's readiness included.
void serveEventsAlreadyDue() {
    bool due = false;
    QTimer::singleShot(0, [&] { due = true; });
    ASSERT_TRUE(serveUntil([&] { return due; }, 5'000));
    QCoreApplication::processEvents();
}

class ExitSignalsInProcess : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ExitSignalsInProcess, CallsBackOnceOnTheCreatingThreadFromItsEventLoop) {
    int calls = 0;
    bool onCreatingThread = false;
    ExitSignals exitSignals([&] {
        ++calls;
        onCreatingThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });

    // Raised on another thread, where the handler may run, to show the callback is not made there.
    std::thread([&] {
        for (int signal : GetParam().sent) {
            std::raise(signal);
        }
    }).join();
    EXPECT_EQ(calls, 0) << "called from inside the signal handler";

    ASSERT_TRUE(serveUntil([&] { return calls > 0; }, 5'000));
    EXPECT_TRUE(onCreatingThread);

    for (int signal : ExitSignals::kSignals) {
        std::raise(signal);
    }
    serveEventsAlreadyDue();
    EXPECT_EQ(calls, 1) << "a later signal asked again";
}

INSTANTIATE_TEST_SUITE_P(Signals, ExitSignalsInProcess,
                         ::testing::Values(SignalCase{"SIGTERM", {SIGTERM}},
                                           SignalCase{"SIGHUP", {SIGHUP}},
                                           SignalCase{"SIGINT", {SIGINT}},
                                           SignalCase{"SIGTERMThenSIGINT", {SIGTERM, SIGINT}}),
                         caseName);

TEST(ExitSignalsLifetime, PutsBackTheHandlersItReplacedAndANewOneWorksAgain) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);

    {
        ExitSignals first([] {});
    }
    struct sigaction after = {};
    ASSERT_EQ(sigaction(SIGHUP, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);

    int calls = 0;
    ExitSignals second([&] { ++calls; });
    std::raise(SIGHUP);
    EXPECT_TRUE(serveUntil([&] { return calls == 1; }, 5'000));
}

// --- The built program ---------------------------------------------------------------------

// GBK with CR LF, as the program keeps it: one group without a name, one with a Chinese name
// ("测试群").
const std::string kGroupList =
    "|123456|35\r\n"
    "\xB2\xE2\xCA\xD4\xC8\xBA|654321|20\r\n";

std::vector<fs::path> stagingFolders(const fs::path& appFolder) {
    return {appFolder / "temp1", appFolder / "temp2", appFolder / "temp3"};
}

class ExitSignalProgram : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override {
        binary_ = appFolder_.path() / "orvanta";
        fs::copy_file(ORVANTA_BINARY, binary_);
        writeBytes(appFolder_.path() / "Wodequn.txt", kGroupList);
        // Dated far back, so a rewrite of the same bytes still shows.
        fs::last_write_time(appFolder_.path() / "Wodequn.txt",
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
        listWrittenBefore_ = fs::last_write_time(appFolder_.path() / "Wodequn.txt");
        ASSERT_TRUE(program_.start(binary_, home_.path()))
            << program_.process().errorString().toStdString();
    }

    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "--- program output ---\n"
                      << program_.finalOutput() << "----------------------\n";
        }
    }

    bool stagingFoldersExist() const {
        for (const fs::path& folder : stagingFolders(appFolder_.path())) {
            if (!fs::is_directory(folder)) {
                return false;
            }
        }
        return true;
    }

    TempFolder appFolder_;
    TempFolder home_;
    fs::path binary_;
    fs::file_time_type listWrittenBefore_;
    ProgramProcess program_;
};

TEST_P(ExitSignalProgram, SavesTheGroupListRemovesTheStagingFoldersAndExitsNormally) {
    const std::vector<int>& sent = GetParam().sent;
    // The staging folders come from the window's start-up; the handlers are in place once the
    // window is up and shown.
    ASSERT_TRUE(
        program_.waitUntil([&] { return stagingFoldersExist(); }, ProgramProcess::kStartLimitMs))
        << "the program never created its staging folders";
    ASSERT_TRUE(
        program_.waitUntil([&] { return program_.catches(sent); }, ProgramProcess::kStartLimitMs))
        << "the program never set up its signal handlers";
    // A few files staged as a run would, so removal must take a folder's content with it.
    writeBytes(appFolder_.path() / "temp1" / "staged.txt", "1@qq.com\r\n");
    fs::create_directory(appFolder_.path() / "temp2" / "inner");
    writeBytes(appFolder_.path() / "temp2" / "inner" / "staged.txt", "2\r\n");

    QProcess& process = program_.process();
    const qint64 pid = process.processId();
    for (int signal : sent) {
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), signal), 0);
    }
    ASSERT_TRUE(process.waitForFinished(ProgramProcess::kExitLimitMs)) << "the program did not end";

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "killed by the signal";
    EXPECT_EQ(process.exitCode(), 0);
    for (const fs::path& folder : stagingFolders(appFolder_.path())) {
        EXPECT_FALSE(fs::exists(folder)) << folder;
    }
    const fs::path list = appFolder_.path() / "Wodequn.txt";
    EXPECT_EQ(readBytes(list), kGroupList);
    EXPECT_GT(fs::last_write_time(list).time_since_epoch().count(),
              listWrittenBefore_.time_since_epoch().count())
        << "the group list was not saved";
}

// The program folder went while the program ran, so the group list cannot be saved: the signal
// still ends the program at once, and standard error says what was not saved, where a box would
// wait for a user who may not be there.
TEST_P(ExitSignalProgram, AGroupListThatCannotBeSavedIsPrintedAndTheProgramStillEnds) {
    const std::vector<int>& sent = GetParam().sent;
    ASSERT_TRUE(
        program_.waitUntil([&] { return stagingFoldersExist(); }, ProgramProcess::kStartLimitMs));
    ASSERT_TRUE(
        program_.waitUntil([&] { return program_.catches(sent); }, ProgramProcess::kStartLimitMs));
    fs::remove_all(appFolder_.path());

    QProcess& process = program_.process();
    for (int signal : sent) {
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    }
    ASSERT_TRUE(process.waitForFinished(ProgramProcess::kExitLimitMs)) << "the program did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const std::string printed = program_.finalOutput();
    EXPECT_NE(printed.find("orvanta: 群列表没有保存：无法写入文件"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ExitSignalProgram,
    ::testing::Values(SignalCase{"SIGTERM", {SIGTERM}}, SignalCase{"SIGHUP", {SIGHUP}},
                      SignalCase{"SIGINT", {SIGINT}},
                      SignalCase{"SIGTERMThreeTimes", {SIGTERM, SIGTERM, SIGTERM}}),
    caseName);

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
