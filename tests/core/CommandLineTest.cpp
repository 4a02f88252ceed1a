/*
 * Checks windowsCommandLine, which joins a program name and its arguments into one line, and the
 * launcher that starts programs. A table fixes the exact text of the line, and a round trip over a
 * shared list of awkward arguments checks that splitting it gives the same strings back. On
 * Windows the system does the splitting and ShellLauncher is tested too; elsewhere a small
 * splitter below takes the system's place. Input that cannot be carried yields an empty optional
 * instead of a line.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/ShellLauncher.h"
#include "platform/WindowsText.h"
#endif

namespace {

// Arguments that a careless join would split, merge or turn into more arguments.
const std::vector<std::string> kHardArguments = {
    "C:\\Program Files\\群 成员\\AllEmail.txt",
    "",
    "plain",
    "a\"b",
    "\"",
    "ends in a backslash\\",
    "C:\\dir\\",
    "\\\\server\\share\\a b\\",
    "two\\\\\"quotes\\\"",
    "tab\there",
    "\" & del C:\\ & \"",
    "\\\"",
    "%PATH%",
};

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {"notepad.exe", {"C:\\q\\AllEmail.txt"}, "notepad.exe C:\\q\\AllEmail.txt"},
        {"notepad.exe",
         {"C:\\我的 文件\\AllEmail.txt"},
         "notepad.exe \"C:\\我的 文件\\AllEmail.txt\""},
        {"C:\\Program Files\\Common Files\\MSINFO32.EXE",
         {},
         "\"C:\\Program Files\\Common Files\\MSINFO32.EXE\""},
        {"x.exe", {""}, "x.exe \"\""},
        {"x.exe", {"a\"b"}, "x.exe \"a\\\"b\""},
        {"x.exe", {"C:\\dir\\"}, "x.exe C:\\dir\\"},
        {"x.exe", {"a b\\"}, "x.exe \"a b\\\\\""},
        {"x.exe", {"a\\\\\"b"}, "x.exe \"a\\\\\\\\\\\"b\""},
        {"x.exe", {"\" & del C:\\ & \""}, "x.exe \"\\\" & del C:\\ & \\\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowsCommandLine(c.program, c.arguments), c.line) << c.line;
    }
}

// A program name has no way to escape a quote, and a null character would end the line early. The
// explicit lengths matter: built from the bare literal, the strings would stop at the null and the
// cases would test nothing.
TEST(WindowsCommandLine, RefusesWhatNoCommandLineCanCarry) {
    EXPECT_EQ(windowsCommandLine("a\"b.exe", {}), std::nullopt);
    EXPECT_EQ(windowsCommandLine("x.exe", {std::string("a\0b", 3)}), std::nullopt);
    EXPECT_EQ(windowsCommandLine(std::string("x\0.exe", 6), {}), std::nullopt);
}

#ifdef _WIN32
// The system's own splitting gives back exactly the arguments the line was built from.
TEST(WindowsCommandLine, TheSystemSplitsItIntoTheSameArguments) {
    const std::string program = "C:\\Program Files\\Orvanta\\orvanta.exe";
    const auto line = windowsCommandLine(program, kHardArguments);
    ASSERT_TRUE(line);
    int count = 0;
    wchar_t** split = CommandLineToArgvW(wideFromUtf8(*line).c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> arguments;
    // The first piece is the program name, so the loop starts at 0 and the expected list below
    // starts with it too.
    for (int i = 0; i < count; ++i) {
        arguments.push_back(utf8FromWide(split[i], std::wcslen(split[i])));
    }
    // The pointers and their text share one block, released by this single call, so the strings
    // must be copied out before it.
    LocalFree(split);
    std::vector<std::string> expected = {program};
    expected.insert(expected.end(), kHardArguments.begin(), kHardArguments.end());
    EXPECT_EQ(arguments, expected);
}

TEST(ShellLauncher, StartsAProgramOfTheSystemAndReportsOneThatIsMissing) {
    ShellLauncher launcher;
    EXPECT_TRUE(launcher.launch("cmd.exe", {"/c", "exit"}));
    EXPECT_FALSE(launcher.launch("orvanta-no-such-program.exe", {}));
    EXPECT_FALSE(launcher.launch("", {}));
    EXPECT_FALSE(launcher.openFile("Z:\\orvanta\\no such folder\\AllEmail.txt"));
}

// The program's text files go to Notepad, never to whatever the shell has for ".txt"; the start
// is recorded here, as Notepad would open a box for a file that is not there.
TEST(ShellLauncher, OpensTextFilesInNotepad) {
    // Overriding the virtual launch catches the call that openTextFile makes, so no process
    // starts. Each entry holds the program first, then its arguments.
    struct RecordingLauncher : ShellLauncher {
        std::vector<std::vector<std::string>> started;
        bool launch(const std::string& program,
                    const std::vector<std::string>& arguments) override {
            started.push_back({program});
            started.back().insert(started.back().end(), arguments.begin(), arguments.end());
            return true;
        }
    } launcher;
    EXPECT_TRUE(launcher.openTextFile("C:\\我的 文件\\AllEmail.txt"));
    EXPECT_EQ(
        launcher.started,
        (std::vector<std::vector<std::string>>{{"notepad.exe", "C:\\我的 文件\\AllEmail.txt"}}));
}
#else
// Where the system cannot split it, the rules for backslashes and quotes are checked by a split
// written from them.
std::vector<std::string> splitLikeWindows(const std::string& line) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        if (i == line.size()) {
            break;
        }
        std::string argument;
        bool quoted = false;
        // A blank ends the argument only outside quotes. The loop's own step moves past the quote
        // or character just handled.
        for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                // Before a quote, each pair of backslashes stands for one, and an odd one left
                // over makes the quote literal. Five backslashes and a quote give two backslashes
                // and a quote character; four give two and switch quoting on or off.
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2) {
                    argument += '"';
                } else {
                    quoted = !quoted;
                }
            } else {
                // Backslashes with no quote after them are literal, however many there are. The
                // index has already moved past them, so the end of the line and a closing blank
                // must be tested again before a character is taken.
                argument.append(backslashes, '\\');
                if (i == line.size()) {
                    break;
                }
                if (!quoted && (line[i] == ' ' || line[i] == '\t')) {
                    break;
                }
                argument += line[i];
            }
        }
        // Added even when empty: a pair of quotes switches quoting on and off without adding a
        // character, and must still count as an argument.
        arguments.push_back(argument);
    }
    return arguments;
}

TEST(WindowsCommandLine, ASplitByTheRulesGivesBackTheArguments) {
    const auto line = windowsCommandLine("x.exe", kHardArguments);
    ASSERT_TRUE(line);
    std::vector<std::string> expected = {"x.exe"};
    expected.insert(expected.end(), kHardArguments.begin(), kHardArguments.end());
    EXPECT_EQ(splitLikeWindows(*line), expected);
}
#endif

}  // namespace
