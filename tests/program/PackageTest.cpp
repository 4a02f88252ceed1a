// The two packages of `make package`, built from this build folder as it builds them: the
// portable .tar.gz unpacked into a folder of its own and the program run from there, and the .deb
// checked, validated, unpacked into a scratch root and the program run from there with a scratch
// home.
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
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/TempFolder.h"
#include "program/ProgramProcess.h"
#include "results/ResultStore.h"

namespace fs = std::filesystem;

namespace {

// Two minutes for each tool run, building a package with cpack included.
constexpr int kToolLimitMs = 120'000;

// The defaults describe a tool that could not be started or ran out of time. The exit code means
// something only when `finished` is true, so callers check both.
struct ToolRun {
    bool finished = false;  // ran to its end and exited normally
    int exitCode = -1;
    std::string output;  // standard output and error, merged
};

// Runs a command line tool to its end.
ToolRun run(const QString& program, const QStringList& arguments) {
    QProcess tool;
    // Merging puts error messages into `output` too, where the failure texts and the search for
    // warnings look for them.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    ToolRun result;
    // False both when the tool could not be started and when the limit passed; errorString tells
    // which. A tool still running is killed as `tool` goes out of scope.
    if (!tool.waitForFinished(kToolLimitMs)) {
        result.output =
            program.toStdString() + " did not finish: " + tool.errorString().toStdString();
        return result;
    }
    result.finished = tool.exitStatus() == QProcess::NormalExit;
    result.exitCode = tool.exitCode();
    result.output = tool.readAll().toStdString();
    return result;
}

// A tool's output when it fails; empty when it succeeds.
std::string failureOf(const QString& program, const QStringList& arguments) {
    // Callers compare the result with "", so a failing assertion prints the command line and the
    // tool's own output instead of a bare exit code.
    const ToolRun result = run(program, arguments);
    if (result.finished && result.exitCode == 0) {
        return {};
    }
    return program.toStdString() + " " + arguments.join(' ').toStdString() + " failed:\n" +
           result.output;
}

// What a tool printed, which must succeed.
std::string outputOf(const QString& program, const QStringList& arguments) {
    const ToolRun result = run(program, arguments);
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function.
    // After a failure the caller still gets whatever was printed and goes on to parse it.
    EXPECT_TRUE(result.finished && result.exitCode == 0) << program.toStdString() << " failed:\n"
                                                         << result.output;
    return result.output;
}

QString qs(const fs::path& path) {
    // On Linux path::string() gives the path's bytes unchanged, and fromStdString reads them as
    // UTF-8.
    return QString::fromStdString(path.string());
}

// The key=value lines of a desktop entry's main group.
std::map<std::string, std::string> desktopEntryKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "[Desktop Entry]");
    // Stops at the next group header, so keys of a later group, such as a desktop action's own
    // Exec, cannot overwrite those of the main group.
    while (std::getline(lines, line) && !line.starts_with('[')) {
        // Splits at the first "=" only, so a value may contain more of them: "Exec=a --b=c" gives
        // the key "Exec" and the value "a --b=c". Blank lines and others without "=" are skipped.
        if (const auto equals = line.find('='); equals != std::string::npos) {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

// Builds and unpacks a fresh archive for each test, so a program run that writes into its folder
// cannot disturb another test's check of the contents. A failed assertion in SetUp keeps the test
// body from running.
class UnpackedPackage : public ::testing::Test {
protected:
    void SetUp() override {
        // cpack gets a scratch output folder through -B, so the archive that is unpacked can only
        // be the one built here and not one left by an earlier `make package`.
        const fs::path built = work_.path() / "built";
        const QString archive = QString::fromStdString(
            (built / (std::string(ORVANTA_PACKAGE_NAME) + ".tar.gz")).string());
        ASSERT_EQ(failureOf(ORVANTA_CPACK, {"--config", ORVANTA_CPACK_CONFIG, "-G", "TGZ", "-B",
                                            QString::fromStdString(built.string())}),
                  "");
        ASSERT_EQ(
            failureOf("tar", {"-xzf", archive, "-C", QString::fromStdString(unpacked_.str())}), "");
        // Checked before folder_ is set, since the tests look for the packaged files directly
        // below that one folder.
        ASSERT_EQ(namesIn(unpacked_.path()), std::vector<std::string>{ORVANTA_PACKAGE_NAME})
            << "the archive holds one folder named as the archive";
        folder_ = unpacked_.path() / ORVANTA_PACKAGE_NAME;
    }

    TempFolder work_;
    TempFolder unpacked_;
    fs::path folder_;
};

TEST_F(UnpackedPackage, HoldsTheProgramItsHelpTheMenuEntryAndTheIconAndNothingElse) {
    // The fixed names are listed here and the help files are read from the source folder, so a new
    // help file is expected in the package without a change to this test.
    std::vector<std::string> expected = {"orvanta", "orvanta.desktop", "orvanta.svg"};
    for (const auto& entry : fs::directory_iterator(ORVANTA_HELP_FOLDER)) {
        const std::string name = entry.path().filename().string();
        expected.push_back(name);
        EXPECT_EQ(readBytes(folder_ / name), readBytes(entry.path())) << name;
    }
    // Vectors are compared position by position, and directory_iterator gives its entries in no
    // particular order, so the expected names are sorted first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder_), expected);

    EXPECT_TRUE(fs::is_regular_file(folder_ / "orvanta"));
    // Asks the system whether this user may execute the file, which also shows that the permission
    // survived packing and unpacking.
    EXPECT_EQ(::access((folder_ / "orvanta").c_str(), X_OK), 0) << "the program is not executable";
    EXPECT_EQ(readBytes(folder_ / "orvanta.svg"), readBytes(ORVANTA_ICON));

    // Not const, because operator[] adds a missing key. Such a key reads as an empty string and
    // fails its comparison below.
    std::map<std::string, std::string> keys =
        desktopEntryKeys(readBytes(folder_ / "orvanta.desktop"));
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "Orvanta");
    EXPECT_EQ(keys["Exec"], "orvanta") << "the entry starts the packaged program by its name";
    EXPECT_EQ(keys["Icon"], "orvanta") << "the entry's icon is the packaged orvanta.svg";
}

// Waits until the started program has made its store and catches SIGTERM, then ends it with
// SIGTERM: it exits with 0, keeps its result folders without the staging ones, has written
// nothing into its working folder `home` and has saved the group list.
void expectStoreAndCleanExit(ProgramProcess& program, const fs::path& store, const fs::path& home) {
    const auto storeIsThere = [&] {
        // The folders are looked for by name directly below `store`, so a program that made them
        // elsewhere lets the wait run into its limit.
        return std::all_of(startupFolders().begin(), startupFolders().end(),
                           [&](std::string_view name) { return fs::is_directory(store / name); });
    };
    // The store is waited for first, then the handler. Both are needed before the signal is sent:
    // without a handler SIGTERM would end the process by default, and the check for a normal exit
    // would fail. If the first wait fails, the second is not started.
    const bool started = program.waitUntil(storeIsThere, ProgramProcess::kStartLimitMs) &&
                         program.waitUntil([&] { return program.catches({SIGTERM}); },
                                           ProgramProcess::kStartLimitMs);
    ASSERT_TRUE(started) << "the program never made its store in " << store << " and waited:\n"
                         << program.finalOutput();

    QProcess& process = program.process();
    // A fatal assertion here only leaves this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop their own test too.
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(ProgramProcess::kExitLimitMs)) << "the program did not end";
    // A process killed by the signal reports CrashExit, so this tells a handled SIGTERM from one
    // that merely ended the program. The exit code counts only after a normal exit.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << program.finalOutput();

    for (std::string_view name : startupFolders()) {
        // One comparison covers both kinds of folder: for kTemp1Folder `staging` is true and the
        // folder must be gone, while for a result folder it is false and the folder must still be
        // there.
        const bool staging = name == kTemp1Folder || name == kTemp2Folder || name == kTemp3Folder;
        EXPECT_EQ(fs::is_directory(store / name), !staging) << name;
        // Catches a program that takes its working folder for its store, which goes unnoticed when
        // the two are the same. Callers therefore pass a `home` different from `store`.
        EXPECT_FALSE(fs::exists(home / name)) << name << " in the working folder";
    }
    EXPECT_TRUE(fs::is_regular_file(store / "Wodequn.txt")) << "the group list was not saved";
}

struct StartCase {
    const char* name;
    bool throughLink;  // started through a link in another folder, as from a folder on PATH
};

// Found by GoogleTest through the argument's namespace. Without it, a parameter in a failure
// message would be shown as raw bytes.
void PrintTo(const StartCase& startCase, std::ostream* out) {
    *out << startCase.name;
}

// Takes the parameter from WithParamInterface because UnpackedPackage already derives from Test;
// TestWithParam would bring in a second Test base.
class PackagedProgram : public UnpackedPackage, public ::testing::WithParamInterface<StartCase> {};

TEST_P(PackagedProgram, KeepsItsStoreBesideItselfAndEndsOnSigterm) {
    // Declared before `program`, so the process object is destroyed before the folder it was
    // started in.
    TempFolder home;
    const fs::path linkFolder = home.path() / "bin";
    fs::path binary = folder_ / "orvanta";
    // The link case starts the program by the path home/bin/orvanta, yet the store is still
    // expected in folder_. The program must therefore follow the link to its real place instead of
    // using the folder of the path it was started by.
    if (GetParam().throughLink) {
        fs::create_directory(linkFolder);
        fs::create_symlink(binary, linkFolder / "orvanta");
        binary = linkFolder / "orvanta";
    }
    ProgramProcess program;
    ASSERT_TRUE(program.start(binary, home.path()))
        << program.process().errorString().toStdString();
    ASSERT_NO_FATAL_FAILURE(expectStoreAndCleanExit(program, folder_, home.path()));
    if (GetParam().throughLink) {
        // The link must still be the only entry, so even a stray file outside the known store
        // folders is noticed here.
        EXPECT_EQ(namesIn(linkFolder), std::vector<std::string>{"orvanta"})
            << "the program wrote beside the link";
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, PackagedProgram,
                         ::testing::Values(StartCase{"FromItsFolder", false},
                                           StartCase{"ThroughALink", true}),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             // Becomes the last part of the test's name, so each case name must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// --- The .deb ------------------------------------------------------------------------------

// `text` without the spaces and line ends around it.
std::string trimmed(const std::string& text) {
    // For " a b \n" the first kept position is 1 and the last is 3, so three characters from
    // position 1 remain: "a b". Text of only spaces and line ends has no such position and gives
    // an empty string, as substr would throw on npos.
    const auto first = text.find_first_not_of(" \n");
    const auto last = text.find_last_not_of(" \n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Splits `text` at `separator`, each piece trimmed.
std::vector<std::string> piecesOf(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    // An empty piece between two separators is kept, but a separator at the very end adds none:
    // "a, ,b," gives "a", "" and "b". Empty text gives no pieces.
    while (std::getline(stream, piece, separator)) {
        pieces.push_back(trimmed(piece));
    }
    return pieces;
}

// The control fields of a package, each continued line joined to its field with a newline.
std::map<std::string, std::string> controlFields(const std::string& control) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(control);
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        // A line starting with a space continues the field read last. Only that one space is
        // removed, so deeper indentation stays. This comes before the search for a colon because a
        // description's text may contain one.
        if (line.starts_with(' ') && !last.empty()) {
            fields[last] += "\n" + line.substr(1);
        } else if (const auto colon = line.find(':'); colon != std::string::npos) {
            // The first colon ends the name, so a Homepage value keeps the colon of its "https:".
            last = line.substr(0, colon);
            fields[last] = trimmed(line.substr(colon + 1));
        }
    }
    return fields;
}

// The package names a Depends field lists, alternatives included, without their versions.
std::vector<std::string> dependedOn(const std::string& depends) {
    std::vector<std::string> names;
    for (const std::string& relation : piecesOf(depends, ',')) {
        for (const std::string& alternative : piecesOf(relation, '|')) {
            // Cuts at the first space or parenthesis: "libc6 (>= 2)" becomes "libc6". A name
            // without a version has neither, so npos makes substr keep it whole.
            names.push_back(alternative.substr(0, alternative.find_first_of(" (")));
        }
    }
    return names;
}

// One line of the listing; linkTarget stays empty for anything but a symbolic link.
struct PackedEntry {
    std::string mode;   // as `ls -l` shows it, "-rw-r--r--"
    std::string owner;  // "root/root"
    std::string linkTarget;
};

// The entries of a .deb's data, by path without the leading ".", from `dpkg-deb --contents`.
std::map<std::string, PackedEntry> packedEntries(const std::string& listing) {
    std::map<std::string, PackedEntry> entries;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        PackedEntry entry;
        std::string size;
        std::string date;
        std::string time;
        std::string path;
        // Reads the columns by whitespace, so a path is taken up to its first space. Size, date
        // and time are read only to reach the path behind them.
        words >> entry.mode >> entry.owner >> size >> date >> time >> path;
        std::string arrow;
        // A symbolic link is listed as "path -> target". For other entries nothing follows the
        // path, the read fails and linkTarget is left empty.
        if (words >> arrow && arrow == "->") {
            words >> entry.linkTarget;
        }
        if (path.starts_with("./")) {
            path.erase(0, 1);
        }
        // Folders are listed with a slash at the end: "./usr/bin/" becomes "/usr/bin/" and then
        // "/usr/bin". The size check keeps the root entry "./" as "/" instead of an empty key.
        if (path.size() > 1 && path.ends_with('/')) {
            path.pop_back();
        }
        entries[path] = entry;
    }
    return entries;
}

// Every path under `root`, relative to it.
std::set<std::string> pathsUnder(const fs::path& root) {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // fs::relative resolves symbolic links before comparing, so a link that leads to a file
        // inside `root` is entered under its target's path, and the set holds the two as one.
        paths.insert(fs::relative(entry.path(), root).string());
    }
    return paths;
}

// Builds the .deb anew for each test but does not unpack it; tests that need the files call
// unpackInto with a folder under work_.
class DebPackage : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path built = work_.path() / "built";
        ASSERT_EQ(failureOf(ORVANTA_CPACK,
                            {"--config", ORVANTA_CPACK_CONFIG, "-G", "DEB", "-B", qs(built)}),
                  "");
        // dpkg ends its answer with a newline, which must go before the text becomes part of a
        // file name. With version 1.0 on amd64 the name is "orvanta_1.0_amd64.deb".
        architecture_ = trimmed(outputOf("dpkg", {"--print-architecture"}));
        deb_ = built / ("orvanta_" + std::string(ORVANTA_VERSION) + "_" + architecture_ + ".deb");
        ASSERT_TRUE(fs::is_regular_file(deb_)) << deb_ << " was not built";
    }

    // Unpacks the package as dpkg would install it, into `root`.
    void unpackInto(const fs::path& root) const {
        // -x only extracts the files. It runs no maintainer scripts and registers nothing with the
        // system's package database, so the test needs no installed package.
        ASSERT_EQ(failureOf("dpkg", {"-x", qs(deb_), qs(root)}), "");
    }

    TempFolder work_;
    std::string architecture_;
    fs::path deb_;
};

TEST_F(DebPackage, ControlFieldsNameThePackageAndEverythingItNeeds) {
    // Not const, as operator[] adds an absent field with an empty value, which then fails its
    // check.
    std::map<std::string, std::string> fields =
        controlFields(outputOf("dpkg-deb", {"--field", qs(deb_)}));
    EXPECT_EQ(fields["Package"], "orvanta");
    EXPECT_EQ(fields["Version"], ORVANTA_VERSION);
    EXPECT_EQ(fields["Architecture"], architecture_);
    EXPECT_EQ(fields["Maintainer"], "Orvanta developers <packages@orvanta.example.com>");
    EXPECT_EQ(fields["Section"], "mail");
    EXPECT_EQ(fields["Priority"], "optional");
    EXPECT_EQ(fields["Homepage"], "https://orvanta.example.com/");
    // The "\n" is where controlFields joined the first continued line to the short description, so
    // this checks both the summary and the start of the long text.
    EXPECT_TRUE(fields["Description"].starts_with(
        "turn a QQ group's member list into mailing lists\nOrvanta reads"))
        << fields["Description"];
    // An absent field would make stoi throw on the empty string, which GoogleTest reports as a
    // failure of this test.
    EXPECT_GT(std::stoi(fields["Installed-Size"]), 0);

    const std::vector<std::string> depends = dependedOn(fields["Depends"]);
    // What the binary links, found by shlibdeps (Qt Charts for the history's charts among it),
    // and what it loads at run time: the process that renders pages, the SVG picture plugin,
    // Qt's Chinese texts and a CJK font.
    for (const char* package :
         {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6svg6",
          "libqt6charts6", "libqt6webenginecore6", "libqt6webenginewidgets6", "libxlsxwriter4",
          "libqt6webenginecore6-bin", "qt6-translations-l10n", "fonts-noto-cjk"}) {
        // Compares whole names, so "libqt6webenginecore6-bin" in the field does not satisfy the
        // entry "libqt6webenginecore6".
        EXPECT_NE(std::find(depends.begin(), depends.end(), package), depends.end())
            << package << " missing from Depends: " << fields["Depends"];
    }
    // Searches the raw field, because dependedOn has already cut the versions off its names.
    EXPECT_NE(fields["Depends"].find("libqt6core6 (>= 6"), std::string::npos)
        << "shlibdeps gives each library its lowest version: " << fields["Depends"];
}

TEST_F(DebPackage, InstallsTheProgramItsHelpMenuEntryIconAndMetadataOwnedByRoot) {
    std::map<std::string, PackedEntry> entries =
        packedEntries(outputOf("dpkg-deb", {"--contents", qs(deb_)}));
    std::set<std::string> files;
    for (const auto& [path, entry] : entries) {
        SCOPED_TRACE(path);
        EXPECT_EQ(entry.owner, "root/root");
        // Folders are checked for their mode alone and left out of `files`. The list compared
        // below thus holds only files and the link, and a changed set of parent folders does not
        // matter to it.
        if (entry.mode.starts_with('d')) {
            EXPECT_EQ(entry.mode, "drwxr-xr-x");
        } else {
            files.insert(path);
        }
    }
    std::set<std::string> expected = {
        "/usr/bin/orvanta",
        "/usr/lib/orvanta/orvanta",
        "/usr/lib/orvanta/installed-by-package",
        "/usr/share/applications/com.example.orvanta.desktop",
        "/usr/share/icons/hicolor/scalable/apps/orvanta.svg",
        "/usr/share/metainfo/com.example.orvanta.metainfo.xml",
        "/usr/share/doc/orvanta/copyright",
        "/usr/share/doc/orvanta/changelog.gz",
        "/usr/share/man/man1/orvanta.1.gz",
    };
    // Help opens its document beside the program.
    for (const auto& entry : fs::directory_iterator(ORVANTA_HELP_FOLDER)) {
        expected.insert("/usr/lib/orvanta/" + entry.path().filename().string());
    }
    EXPECT_EQ(files, expected);

    EXPECT_EQ(entries["/usr/bin/orvanta"].mode, "lrwxrwxrwx");
    // The target is relative to the link's own folder, so it also works under a scratch root: from
    // root/usr/bin it leads to root/usr/lib/orvanta/orvanta and not to a copy installed on the
    // machine.
    EXPECT_EQ(entries["/usr/bin/orvanta"].linkTarget, "../lib/orvanta/orvanta");
    EXPECT_EQ(entries["/usr/lib/orvanta/orvanta"].mode, "-rwxr-xr-x");
    for (const std::string& file : files) {
        // Passes over the link and the program, whose modes were checked above; what is left must
        // be plain data without an executable bit.
        if (file.find("/bin/orvanta") == std::string::npos && file != "/usr/lib/orvanta/orvanta") {
            EXPECT_EQ(entries[file].mode, "-rw-r--r--") << file;
        }
    }

    const fs::path root = work_.path() / "root";
    unpackInto(root);
    // The listing proves names, modes and owners but not content, so the package is unpacked to
    // compare the bytes.
    for (const auto& entry : fs::directory_iterator(ORVANTA_HELP_FOLDER)) {
        EXPECT_EQ(readBytes(root / "usr/lib/orvanta" / entry.path().filename()),
                  readBytes(entry.path()))
            << entry.path().filename();
    }
    EXPECT_EQ(readBytes(root / "usr/share/icons/hicolor/scalable/apps/orvanta.svg"),
              readBytes(ORVANTA_ICON));
    std::map<std::string, std::string> keys =
        desktopEntryKeys(readBytes(root / "usr/share/applications/com.example.orvanta.desktop"));
    EXPECT_EQ(keys["Exec"], "orvanta") << "the entry starts /usr/bin/orvanta";
    EXPECT_EQ(keys["Icon"], "orvanta") << "the entry's icon is the hicolor theme's orvanta.svg";
    const std::string metainfo =
        readBytes(root / "usr/share/metainfo/com.example.orvanta.metainfo.xml");
    // Searched as plain text, not parsed as XML. The "<" after the desktop file's name makes sure
    // the id ends there, so a longer id does not match.
    for (const char* part : {"<summary>", "<summary xml:lang=\"zh-CN\">", "<screenshot ",
                             "<launchable type=\"desktop-id\">com.example.orvanta.desktop<"}) {
        EXPECT_NE(metainfo.find(part), std::string::npos) << part;
    }
}

TEST_F(DebPackage, PassesLintianAppstreamAndTheDesktopEntryValidator) {
    const fs::path root = work_.path() / "root";
    unpackInto(root);
    // It fails only on errors; its warnings must not be there either.
    const ToolRun desktopEntry = run(
        "desktop-file-validate", {qs(root / "usr/share/applications/com.example.orvanta.desktop")});
    // Uses run instead of failureOf because the output is needed after a success as well, to look
    // for warnings.
    EXPECT_TRUE(desktopEntry.finished && desktopEntry.exitCode == 0) << desktopEntry.output;
    EXPECT_EQ(desktopEntry.output.find("warning:"), std::string::npos) << desktopEntry.output;
    // Offline: the screenshot and the home page are not fetched. Warnings fail it too.
    EXPECT_EQ(failureOf("appstreamcli",
                        {"validate", "--no-net", "--explain",
                         qs(root / "usr/share/metainfo/com.example.orvanta.metainfo.xml")}),
              "");

    // Zero lifts the limit on how often one tag is shown, so repeated findings are not cut short.
    const ToolRun lintian = run("lintian", {"--tag-display-limit", "0", qs(deb_)});
    // Only an early end is fatal here. The exit code waits until after the loop, so each error or
    // warning is first reported by its own line.
    ASSERT_TRUE(lintian.finished) << lintian.output;
    // Neither errors nor warnings: the package has no warning that it needs to keep. Infos and
    // pedantic notes (no -I, no --pedantic) are not shown.
    std::istringstream lines(lintian.output);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    }
    EXPECT_EQ(lintian.exitCode, 0) << lintian.output;
}

// One setting of the desktop's documents folder and the place expected for it. `documents` is
// relative to the scratch home, while `namedDocuments` is written to the file as it stands,
// "$HOME" included.
struct DocumentsCase {
    const char* name;
    // The documents folder as the desktop names it in user-dirs.dirs; null for none.
    const char* namedDocuments;
    const char* documents;  // where the program must put its folder, under the home
};

void PrintTo(const DocumentsCase& documentsCase, std::ostream* out) {
    *out << documentsCase.name;
}

class InstalledProgram : public DebPackage, public ::testing::WithParamInterface<DocumentsCase> {};

TEST_P(InstalledProgram, KeepsItsStoreInTheDocumentsFolderAndEndsOnSigterm) {
    const fs::path root = work_.path() / "root";
    unpackInto(root);
    // Taken before the program starts, so the comparison at the end shows paths it added to or
    // removed from the installed tree. It compares paths, not contents.
    const std::set<std::string> installed = pathsUnder(root);
    TempFolder home;
    // Points the XDG base folders into the scratch home, so that settings of the user running the
    // tests do not decide where the program looks or writes.
    std::map<QString, QString> environment = {
        {"XDG_CONFIG_HOME", qs(home.path() / "config")},
        {"XDG_DATA_HOME", qs(home.path() / "data")},
        {"XDG_CACHE_HOME", qs(home.path() / "cache")},
    };
    // The file goes where XDG_CONFIG_HOME points. In the default case neither it nor its folder is
    // made, and the program has to come to "Documents" under the home without it.
    if (GetParam().namedDocuments != nullptr) {
        fs::create_directory(home.path() / "config");
        writeBytes(home.path() / "config" / "user-dirs.dirs",
                   std::string("XDG_DOCUMENTS_DIR=\"") + GetParam().namedDocuments + "\"\n");
    }
    // For the named case this is home/文档/Orvanta, which is reached only if the program expands
    // "$HOME" to the scratch home.
    const fs::path store = home.path() / GetParam().documents / "Orvanta";

    ProgramProcess program;
    // Started through the link in usr/bin, as an installed program would be, with the scratch home
    // as its working folder.
    ASSERT_TRUE(program.start(root / "usr/bin/orvanta", home.path(), environment))
        << program.process().errorString().toStdString();
    ASSERT_NO_FATAL_FAILURE(expectStoreAndCleanExit(program, store, home.path()));
    EXPECT_EQ(pathsUnder(root), installed) << "the program wrote into its installed folders";
}

INSTANTIATE_TEST_SUITE_P(Documents, InstalledProgram,
                         ::testing::Values(DocumentsCase{"Default", nullptr, "Documents"},
                                           DocumentsCase{"NamedByTheDesktop", "$HOME/文档",
                                                         "文档"}),
                         [](const ::testing::TestParamInfo<DocumentsCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

int main(int argc, char* argv[]) {
    // Made before the tests and destroyed after them, so an application object exists throughout.
    // It keeps a reference to argc, which must stay valid as long as `app` does.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
