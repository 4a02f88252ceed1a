// The portable package: built from this build folder as `make package` builds it, unpacked into
// a folder of its own, and the program in it run from there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/TempFolder.h"
#include "extract/ResultStore.h"
#include "program/ProgramProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr int kToolLimitMs = 120'000;

// Runs a command line tool to its end; its output when it fails.
std::string failureOf(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(kToolLimitMs)) {
        return program.toStdString() + " did not finish: " + tool.errorString().toStdString();
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        return program.toStdString() + " failed:\n" + tool.readAll().toStdString();
    }
    return {};
}

// The key=value lines of a desktop entry's main group.
std::map<std::string, std::string> desktopEntryKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "[Desktop Entry]");
    while (std::getline(lines, line) && !line.starts_with('[')) {
        if (const auto equals = line.find('='); equals != std::string::npos) {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

class UnpackedPackage : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path built = work_.path() / "built";
        const QString archive = QString::fromStdString(
            (built / (std::string(ORVANTA_PACKAGE_NAME) + ".tar.gz")).string());
        ASSERT_EQ(failureOf(ORVANTA_CPACK, {"--config", ORVANTA_CPACK_CONFIG, "-B",
                                            QString::fromStdString(built.string())}),
                  "");
        ASSERT_EQ(
            failureOf("tar", {"-xzf", archive, "-C", QString::fromStdString(unpacked_.str())}), "");
        ASSERT_EQ(namesIn(unpacked_.path()), std::vector<std::string>{ORVANTA_PACKAGE_NAME})
            << "the archive holds one folder named as the archive";
        folder_ = unpacked_.path() / ORVANTA_PACKAGE_NAME;
    }

    TempFolder work_;
    TempFolder unpacked_;
    fs::path folder_;
};

TEST_F(UnpackedPackage, HoldsTheProgramItsHelpTheMenuEntryAndTheIconAndNothingElse) {
    std::vector<std::string> expected = {"orvanta", "orvanta.desktop", "orvanta.svg"};
    for (const auto& entry : fs::directory_iterator(ORVANTA_HELP_FOLDER)) {
        const std::string name = entry.path().filename().string();
        expected.push_back(name);
        EXPECT_EQ(readBytes(folder_ / name), readBytes(entry.path())) << name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder_), expected);

    EXPECT_TRUE(fs::is_regular_file(folder_ / "orvanta"));
    EXPECT_EQ(::access((folder_ / "orvanta").c_str(), X_OK), 0) << "the program is not executable";
    EXPECT_EQ(readBytes(folder_ / "orvanta.svg"), readBytes(ORVANTA_ICON));

    std::map<std::string, std::string> keys =
        desktopEntryKeys(readBytes(folder_ / "orvanta.desktop"));
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "Orvanta");
    EXPECT_EQ(keys["Exec"], "orvanta") << "the entry starts the packaged program by its name";
    EXPECT_EQ(keys["Icon"], "orvanta") << "the entry's icon is the packaged orvanta.svg";
}

struct StartCase {
    const char* name;
    bool throughLink;  // started through a link in another folder, as from a folder on PATH
};

void PrintTo(const StartCase& startCase, std::ostream* out) {
    *out << startCase.name;
}

class PackagedProgram : public UnpackedPackage, public ::testing::WithParamInterface<StartCase> {};

TEST_P(PackagedProgram, KeepsItsStoreBesideItselfAndEndsOnSigterm) {
    TempFolder home;
    const fs::path linkFolder = home.path() / "bin";
    fs::path binary = folder_ / "orvanta";
    if (GetParam().throughLink) {
        fs::create_directory(linkFolder);
        fs::create_symlink(binary, linkFolder / "orvanta");
        binary = linkFolder / "orvanta";
    }
    ProgramProcess program;
    ASSERT_TRUE(program.start(binary, home.path()))
        << program.process().errorString().toStdString();
    const auto storeIsThere = [&] {
        return std::all_of(startupFolders().begin(), startupFolders().end(),
                           [&](std::string_view name) { return fs::is_directory(folder_ / name); });
    };
    const bool started = program.waitUntil(storeIsThere, ProgramProcess::kStartLimitMs) &&
                         program.waitUntil([&] { return program.catches({SIGTERM}); },
                                           ProgramProcess::kStartLimitMs);
    ASSERT_TRUE(started) << "the program never made its store beside itself and waited:\n"
                         << program.finalOutput();

    QProcess& process = program.process();
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(ProgramProcess::kExitLimitMs)) << "the program did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << program.finalOutput();

    for (std::string_view name : startupFolders()) {
        const bool staging = name == kTemp1Folder || name == kTemp2Folder || name == kTemp3Folder;
        EXPECT_EQ(fs::is_directory(folder_ / name), !staging) << name;
        EXPECT_FALSE(fs::exists(home.path() / name)) << name << " in the working folder";
    }
    EXPECT_TRUE(fs::is_regular_file(folder_ / "Wodequn.txt")) << "the group list was not saved";
    if (GetParam().throughLink) {
        EXPECT_EQ(namesIn(linkFolder), std::vector<std::string>{"orvanta"})
            << "the program wrote beside the link";
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, PackagedProgram,
                         ::testing::Values(StartCase{"FromItsFolder", false},
                                           StartCase{"ThroughALink", true}),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
