/*
 * Checks how the system information tool is found and started, with fakes in place of the
 * registry, the launcher and the dialogs. A test fills the fakes, makes one call, then reads back
 * what was launched, shown or queried. The tool's path in the registry comes first, then the
 * tool's folder, then the programs on the PATH; when none starts, one notice is shown. Passing an
 * empty program list as the last argument shuts off the PATH step, so the registry tests give the
 * same result on every system. Leaving the argument out uses the default list, whose behaviour
 * differs on Windows.
 */
#include "about/SystemInformation.h"

#include <gtest/gtest.h>

#include <functional>

#include "../fakes/FakeDialogs.h"
#include "../fakes/FakeLauncher.h"
#include "../fakes/FakeSystemFacts.h"
#include "Settings.h"

namespace {

using namespace std::string_literals;

// Its PATH value holds the tool's full path, possibly quoted and with arguments.
constexpr const char* kMsinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
// Its MSINFO value holds a folder, to which the tool's file name is added.
constexpr const char* kLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

// The result and the text say different things: a value of a type other than 1 counts as read but
// leaves the text empty, while a missing or too long one counts as not read. The limit is 1024
// bytes with the NUL included: 1023 characters and a NUL fit, 1024 characters and a NUL do not.
// The "s" suffix matters in the rows, since without it a literal would end at its first NUL.
TEST(registryText, DecodesWhatTheQueryWrote) {
    const struct {
        const char* name;
        std::optional<SystemFacts::RegistryAnswer> stored;
        bool read;
        std::string text;
    } cases[] = {
        {"string with its NUL", SystemFacts::RegistryAnswer{1, "C:\\Tools\0"s}, true, "C:\\Tools"},
        {"string without a NUL", SystemFacts::RegistryAnswer{1, "C:\\Tools"}, true, "C:\\Tools"},
        {"only one trailing NUL dropped", SystemFacts::RegistryAnswer{1, "ab\0\0"s}, true, "ab\0"s},
        {"inner NUL kept", SystemFacts::RegistryAnswer{1, "a\0b\0"s}, true, "a\0b"s},
        {"empty", SystemFacts::RegistryAnswer{1, ""}, true, ""},
        {"only a NUL", SystemFacts::RegistryAnswer{1, "\0"s}, true, ""},
        {"fills the buffer", SystemFacts::RegistryAnswer{1, std::string(1023, 'x') + '\0'}, true,
         std::string(1023, 'x')},
        {"fills the buffer without a NUL", SystemFacts::RegistryAnswer{1, std::string(1024, 'x')},
         true, std::string(1024, 'x')},
        {"one byte too long", SystemFacts::RegistryAnswer{1, std::string(1024, 'x') + '\0'}, false,
         ""},
        {"expandable string", SystemFacts::RegistryAnswer{2, "%SystemRoot%\0"s}, true, ""},
        {"number", SystemFacts::RegistryAnswer{4, "\x01\0\0\0"s}, true, ""},
        {"missing", std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        FakeSystemFacts facts;
        if (c.stored) {
            facts.registry[{SystemFacts::kLocalMachine, kMsinfoKey, "PATH"}] = *c.stored;
        }
        // Starts with old content, so the rows that expect an empty text prove that the call
        // clears it even when it returns false.
        std::string text = "left from before";
        EXPECT_EQ(registryText(facts, SystemFacts::kLocalMachine, kMsinfoKey, "PATH", text), c.read)
            << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        // Exactly one query with a buffer of 1024 bytes, also in the row that is too long: there
        // is no second try with a larger buffer.
        EXPECT_EQ(facts.bufferSizes, std::vector<std::size_t>{1024}) << c.name;
    }
}

TEST(registryText, LooksUnderTheGivenRootOnly) {
    FakeSystemFacts facts;
    // The value exists under another root only, so the first call must miss it and the second,
    // with the same key and name, must find it.
    facts.registry[{0x80000001, kMsinfoKey, "PATH"}] = {1, "C:\\user\0"s};
    std::string text;
    EXPECT_FALSE(registryText(facts, SystemFacts::kLocalMachine, kMsinfoKey, "PATH", text));
    EXPECT_TRUE(registryText(facts, 0x80000001, kMsinfoKey, "PATH", text));
    EXPECT_EQ(text, "C:\\user");
}

// The registry branch alone, as on Windows, where no program is looked for on the PATH.
TEST(startSystemInformation, StartsTheToolTheRegistryNames) {
    using Launch = FakeLauncher::Launch;
    // Here launches lists what the launcher was asked to start, whether or not it succeeded, and
    // unavailable says whether the notice must appear.
    const struct {
        const char* name;
        std::function<void(FakeSystemFacts&)> arrange;
        bool launcherSucceeds;
        std::vector<Launch> launches;
        bool unavailable;
    } cases[] = {
        {"tool path, spaces and all, started without a file test",
         [](FakeSystemFacts& f) {
             // The path has spaces but no quotes and must reach the launcher whole, not cut at
             // "C:\Program". The folder entry below would work as well, so a wrong order of the
             // two would show up as the other path.
             f.setString(kMsinfoKey, "PATH", "C:\\Program Files\\MSInfo\\msinfo32.exe");
             f.setString(kLocationKey, "MSINFO", "C:\\Other");
             f.files.insert("C:\\Other\\MSINFO32.EXE");
         },
         true,
         {{"program", "C:\\Program Files\\MSInfo\\msinfo32.exe", {}}},
         false},
        {"quoted tool path with an argument",
         [](FakeSystemFacts& f) {
             // The quotes end the program's path and are dropped; the rest is split at the space
             // into two arguments.
             f.setString(kMsinfoKey, "PATH", "\"C:\\Program Files\\msinfo32.exe\" /nfo x.nfo");
         },
         true,
         {{"program", "C:\\Program Files\\msinfo32.exe", {"/nfo", "x.nfo"}}},
         false},
        {"tool folder with the tool in it",
         [](FakeSystemFacts& f) {
             f.setString(kLocationKey, "MSINFO", "C:\\MSInfo");
             // Unlike the tool path, the folder is used only if the file is there; a later row
             // leaves this line out and gets the notice.
             f.files.insert("C:\\MSInfo\\MSINFO32.EXE");
         },
         true,
         {{"program", "C:\\MSInfo\\MSINFO32.EXE", {}}},
         false},
        {"tool path too long counts as absent",
         [](FakeSystemFacts& f) {
             // 3 + 1100 characters exceed the 1024 bytes registryText accepts, so it returns false
             // and the folder below gets its turn.
             f.setString(kMsinfoKey, "PATH", "C:\\" + std::string(1100, 'x'));
             f.setString(kLocationKey, "MSINFO", "C:\\MSInfo");
             f.files.insert("C:\\MSInfo\\MSINFO32.EXE");
         },
         true,
         {{"program", "C:\\MSInfo\\MSINFO32.EXE", {}}},
         false},
        {"tool folder without the tool",
         [](FakeSystemFacts& f) { f.setString(kLocationKey, "MSINFO", "C:\\MSInfo"); },
         true,
         {},
         true},
        {"empty tool path",
         [](FakeSystemFacts& f) {
             // An empty value still counts as read, so the search ends here although the folder
             // below holds the tool. Only a failed read goes on to the folder.
             f.setString(kMsinfoKey, "PATH", "");
             f.setString(kLocationKey, "MSINFO", "C:\\MSInfo");
             f.files.insert("C:\\MSInfo\\MSINFO32.EXE");
         },
         true,
         {},
         true},
        {"tool path of another type",
         [](FakeSystemFacts& f) {
             // Of type 2, this reads as an empty text with a result of true, and so ends like the
             // empty path above.
             f.registry[{SystemFacts::kLocalMachine, kMsinfoKey, "PATH"}] = {2, "C:\\x.exe\0"s};
         },
         true,
         {},
         true},
        {"tool folder of another type",
         [](FakeSystemFacts& f) {
             // The file is in place, so nothing but the value's type keeps the tool from starting.
             f.registry[{SystemFacts::kLocalMachine, kLocationKey, "MSINFO"}] = {2, "C:\\M\0"s};
             f.files.insert("C:\\M\\MSINFO32.EXE");
         },
         true,
         {},
         true},
        {"tool that will not start",
         [](FakeSystemFacts& f) { f.setString(kMsinfoKey, "PATH", "C:\\msinfo32.exe"); },
         false,
         {{"program", "C:\\msinfo32.exe", {}}},
         true},
        {"no registry", [](FakeSystemFacts&) {}, true, {}, true},
    };
    for (const auto& c : cases) {
        FakeSystemFacts facts;
        FakeLauncher launcher;
        FakeDialogs dialogs;
        c.arrange(facts);
        // With false the launch is still recorded, so the row of the tool that will not start
        // expects both one launch and the notice.
        launcher.succeeds = c.launcherSucceeds;
        startSystemInformation(facts, launcher, dialogs, {});
        EXPECT_EQ(launcher.launches, c.launches) << c.name;
        if (c.unavailable) {
            // Must stop the test when nothing was shown, because the next lines read the first
            // dialog.
            ASSERT_EQ(dialogs.shown.size(), 1u) << c.name;
            EXPECT_EQ(dialogs.shown[0].text, "此时系统信息不可用") << c.name;
            EXPECT_EQ(dialogs.shown[0].caption, kApplicationTitle) << c.name;
            EXPECT_FALSE(dialogs.shown[0].question) << c.name;
        } else {
            EXPECT_TRUE(dialogs.shown.empty()) << c.name;
        }
    }
}

TEST(startSystemInformation, ReadsTheToolPathWithoutTestingForAFile) {
    FakeSystemFacts facts;
    FakeLauncher launcher;
    FakeDialogs dialogs;
    facts.setString(kMsinfoKey, "PATH", "C:\\msinfo32.exe");
    startSystemInformation(facts, launcher, dialogs, {});
    // This is the whole list of queries: once the path is read, the folder's key is not asked for.
    EXPECT_EQ(facts.valueQueries, std::vector<std::string>{std::string(kMsinfoKey) + "\\PATH"});
    EXPECT_TRUE(facts.fileTests.empty());
}

// Without a registry, as here, the first system-information program found on the PATH starts.
#ifdef _WIN32
// Windows names its tool in the registry only: nothing on the PATH is tried.
TEST(startSystemInformation, OnWindowsTriesNothingOnThePath) {
    // Both programs could be found on this PATH, so an empty launch list shows that the default
    // list is not searched on Windows.
    FakeSystemFacts facts;
    FakeLauncher launcher;
    FakeDialogs dialogs;
    facts.programsOnPath = {{"kinfocenter", "C:\\kinfocenter.exe"}, {"msinfo32", "C:\\m.exe"}};
    startSystemInformation(facts, launcher, dialogs);
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"此时系统信息不可用"});
}
#else
// The map of programs is sorted by name, which puts gnome-system-monitor before kinfocenter. Since
// kinfocenter must win, the order has to come from the program's own list and not from the map.
TEST(startSystemInformation, FallsToTheFirstProgramOnThePath) {
    const struct {
        const char* name;
        std::map<std::string, std::string> onPath;
        bool launcherSucceeds;
        std::vector<FakeLauncher::Launch> launches;
        bool unavailable;
    } cases[] = {
        {"none", {}, true, {}, true},
        {"the first of the list wins over later ones",
         {{"gnome-system-monitor", "/usr/bin/gnome-system-monitor"},
          {"kinfocenter", "/usr/bin/kinfocenter"}},
         true,
         {{"program", "/usr/bin/kinfocenter", {}}},
         false},
        {"hardinfo",
         {{"hardinfo", "/usr/local/bin/hardinfo"}},
         true,
         {{"program", "/usr/local/bin/hardinfo", {}}},
         false},
        {"found but will not start",
         {{"hardinfo2", "/usr/bin/hardinfo2"}},
         false,
         {{"program", "/usr/bin/hardinfo2", {}}},
         true},
    };
    for (const auto& c : cases) {
        FakeSystemFacts facts;
        FakeLauncher launcher;
        FakeDialogs dialogs;
        facts.programsOnPath = c.onPath;
        launcher.succeeds = c.launcherSucceeds;
        // No list is passed, so this runs with the default names.
        startSystemInformation(facts, launcher, dialogs);
        EXPECT_EQ(launcher.launches, c.launches) << c.name;
        EXPECT_EQ(dialogs.texts(), c.unavailable ? std::vector<std::string>{"此时系统信息不可用"}
                                                 : std::vector<std::string>{})
            << c.name;
    }
}
#endif

TEST(startSystemInformation, TheRegistryComesBeforeThePath) {
    FakeSystemFacts facts;
    FakeLauncher launcher;
    FakeDialogs dialogs;
    facts.setString(kMsinfoKey, "PATH", "C:\\msinfo32.exe");
    facts.programsOnPath["hardinfo"] = "/usr/bin/hardinfo";
    // Names hardinfo itself rather than relying on the default list, so that the PATH would offer
    // a program on Windows too.
    startSystemInformation(facts, launcher, dialogs, {"hardinfo"});
    const std::vector<FakeLauncher::Launch> expected{{"program", "C:\\msinfo32.exe", {}}};
    EXPECT_EQ(launcher.launches, expected);
    // The PATH must not even be searched once the registry has named a tool; checking the launches
    // alone would miss a needless search.
    EXPECT_TRUE(facts.programSearches.empty());
}

// Zeros at the end are kept, and parts of several digits are neither padded nor cut.
TEST(VersionText, PlainNumbersJoinedByDots) {
    EXPECT_EQ(versionText(1, 0, 0), "1.0.0");
    EXPECT_EQ(versionText(1, 5, 0), "1.5.0");
    EXPECT_EQ(versionText(2, 10, 307), "2.10.307");
}

}  // namespace
