// One program per user: the lock and the local socket in this process first, then the built
// program started twice, and after a kill -9.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <iostream>

#include "core/TempFolder.h"
#include "e2e/ServeEvents.h"
#include "platform/qt/SingleInstance.h"
#include "program/ProgramProcess.h"

namespace fs = std::filesystem;

namespace {

QString qPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

TEST(SingleInstance, ALaterClaimFailsAndBringsTheFirstWindowBackFromTheTaskBar) {
    TempFolder data;
    const QString folder = qPath(data.path() / "Orvanta");
    SingleInstance first(folder);
    ASSERT_TRUE(first.claim());
    QWidget window;
    window.showMinimized();
    first.setWindow(&window);
    int requests = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++requests; });

    SingleInstance later(folder);
    EXPECT_FALSE(later.claim());
    ASSERT_TRUE(serveUntil([&] { return requests == 1; }, 10'000));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    // Another user's data folder has a lock and a socket of its own.
    TempFolder otherData;
    SingleInstance otherUser(qPath(otherData.path() / "Orvanta"));
    EXPECT_TRUE(otherUser.claim());
    EXPECT_NE(SingleInstance::serverName(qPath(otherData.path() / "Orvanta")),
              SingleInstance::serverName(folder));
}

TEST(SingleInstance, AFolderWhereNoLockCanBeMadeKeepsNoProgramFromRunning) {
    TempFolder data;
    // A plain file where the data folder belongs.
    writeBytes(data.path() / "Orvanta", "x");
    SingleInstance first(qPath(data.path() / "Orvanta"));
    EXPECT_TRUE(first.claim());
}

// --- The built program ---------------------------------------------------------------------

class SingleInstanceProgram : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = appFolder_.path() / "orvanta";
        fs::copy_file(ORVANTA_BINARY, binary_);
    }

    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "--- first program ---\n"
                      << first_.finalOutput() << "--- second program ---\n"
                      << second_.finalOutput() << "----------------------\n";
        }
    }

    // The exit-signal handlers are set up once the window is shown, after the lock is taken.
    static bool waitUntilWindowUp(ProgramProcess& program) {
        return program.waitUntil([&] { return program.catches({SIGTERM}); },
                                 ProgramProcess::kStartLimitMs);
    }

    static void endNormally(ProgramProcess& program) {
        ASSERT_EQ(::kill(static_cast<pid_t>(program.process().processId()), SIGTERM), 0);
        ASSERT_TRUE(program.process().waitForFinished(ProgramProcess::kExitLimitMs));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
    }

    fs::path lockFile() const { return home_.path() / ".local/share/Orvanta/instance.lock"; }

    TempFolder appFolder_;
    TempFolder home_;
    fs::path binary_;
    ProgramProcess first_;
    ProgramProcess second_;
};

TEST_F(SingleInstanceProgram, ASecondStartEndsWithZeroAndTheFirstRunsOn) {
    ASSERT_TRUE(first_.start(binary_, home_.path()));
    ASSERT_TRUE(waitUntilWindowUp(first_)) << "the first program never showed its window";

    ASSERT_TRUE(second_.start(binary_, home_.path()));
    ASSERT_TRUE(second_.process().waitForFinished(ProgramProcess::kExitLimitMs))
        << "the second program kept running";
    EXPECT_EQ(second_.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second_.process().exitCode(), 0);
    EXPECT_NE(second_.finalOutput().find("已把它的窗口显示出来"), std::string::npos);

    EXPECT_EQ(first_.process().state(), QProcess::Running);
    endNormally(first_);
}

TEST_F(SingleInstanceProgram, TheLockOfAKilledProgramDoesNotBlockTheNextStart) {
    ASSERT_TRUE(first_.start(binary_, home_.path()));
    ASSERT_TRUE(waitUntilWindowUp(first_));
    ASSERT_EQ(::kill(static_cast<pid_t>(first_.process().processId()), SIGKILL), 0);
    ASSERT_TRUE(first_.process().waitForFinished(ProgramProcess::kExitLimitMs));
    ASSERT_TRUE(fs::exists(lockFile())) << "a killed program leaves its lock behind";

    ASSERT_TRUE(second_.start(binary_, home_.path()));
    ASSERT_TRUE(waitUntilWindowUp(second_)) << "the stale lock kept the program from starting";
    endNormally(second_);
}

// The command line as a timer uses it: what it prints and the code it ends with.
TEST_F(SingleInstanceProgram, TheCommandLineAnswersWithItsTextAndExitCode) {
    const struct {
        QStringList arguments;
        int exitCode;
        const char* printed;
    } cases[] = {
        {{"--help"}, 0, "退出码：0 每个群都完整提取"},
        {{"--version"}, 0, "orvanta 1.0.0"},
        {{"--bach"}, 1, "不认识的参数：--bach"},
        {{"--batch", "--groups", "../x"}, 1, "不是群号码"},
        // No group was ever ticked, and none is named.
        {{"--batch"}, 1, "没有要提取的群"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ProgramProcess program;
        ASSERT_TRUE(program.start(binary_, home_.path(), {}, c.arguments));
        ASSERT_TRUE(program.process().waitForFinished(ProgramProcess::kExitLimitMs));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), c.exitCode);
        EXPECT_NE(program.finalOutput().find(c.printed), std::string::npos);
        // A batch that could not begin leaves no staging folder either.
        for (const char* staging : {"temp1", "temp2", "temp3"}) {
            EXPECT_FALSE(fs::exists(appFolder_.path() / staging)) << staging;
        }
    }
}

// With the window open on the same login, the command line hands its batch to the window and
// passes on what it prints and its exit code; the window runs on.
TEST_F(SingleInstanceProgram, ABatchStartedWhileTheWindowIsOpenIsHandedToIt) {
    ASSERT_TRUE(first_.start(binary_, home_.path()));
    ASSERT_TRUE(waitUntilWindowUp(first_));
    ASSERT_TRUE(second_.start(binary_, home_.path(), {}, {"--batch"}));
    ASSERT_TRUE(second_.process().waitForFinished(ProgramProcess::kExitLimitMs));
    EXPECT_EQ(second_.process().exitCode(), 1);
    const std::string printed = second_.finalOutput();
    // The window holds the lock, so only the window can have run the batch that said so.
    EXPECT_NE(printed.find("没有要提取的群"), std::string::npos) << printed;
    EXPECT_EQ(first_.process().state(), QProcess::Running);
    // The staging folders are the open window's: they stay until it closes.
    for (const char* staging : {"temp1", "temp2", "temp3"}) {
        EXPECT_TRUE(fs::exists(appFolder_.path() / staging)) << staging;
    }
    endNormally(first_);
    for (const char* staging : {"temp1", "temp2", "temp3"}) {
        EXPECT_FALSE(fs::exists(appFolder_.path() / staging)) << staging;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
