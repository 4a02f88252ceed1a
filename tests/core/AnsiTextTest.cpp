#include "platform/AnsiText.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct stat statOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

unsigned modeOf(const fs::path& path) {
    return statOf(path).st_mode & 07777;
}

// Fails the chosen opening with the chosen errno, as a closed folder or a read-only file does for
// an ordinary user even where the tests run as root, and records where fresh files were made.
class FailingOpener : public FileOpener {
public:
    int createError = 0;
    int openError = 0;
    mutable std::vector<fs::path> created;

    int createNew(const fs::path& path, fs::perms mode) const override {
        created.push_back(path);
        return fail(createError) ? -1 : FileOpener::createNew(path, mode);
    }
    int openForWriting(const fs::path& path) const override {
        return fail(openError) ? -1 : FileOpener::openForWriting(path);
    }

private:
    static bool fail(int error) {
        errno = error;
        return error != 0;
    }
};

// Sets the process's umask for one test.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskScope() { ::umask(saved_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t saved_;
};

TEST(AnsiTextEncoding, ChineseTextRoundTripsThroughGbk) {
    const std::string text = "测试群(12345)成员QQ邮箱.txt，「全角」·—～";
    const std::string gbk = encodeAnsi(text);
    EXPECT_EQ(encodeAnsi("群"), "\xC8\xBA");
    EXPECT_EQ(gbk.find("(12345)"), 6u);
    EXPECT_EQ(decodeAnsi(gbk), text);
}

TEST(AnsiTextEncoding, LongTextRoundTripsAcrossConversionChunks) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += i % 997 == 0 ? "😀" : "群a";
    }
    std::string expected = text;
    for (std::size_t at = expected.find("😀"); at != std::string::npos;
         at = expected.find("😀", at)) {
        expected.replace(at, 4, "?");
    }
    EXPECT_EQ(decodeAnsi(encodeAnsi(text)), expected);
}

TEST(AnsiTextEncoding, WhatGbkCannotHoldBecomesQuestionMarks) {
    const struct {
        std::string utf8;
        std::string gbk;
    } cases[] = {
        {"a😀b", "a?b"},
        {"한글", "??"},
        {"群한", "\xC8\xBA?"},
        {"x\xFFy", "x?y"},
        {"\xE4\xB8", "??"},       // a character cut off at the end
        {"\xED\xA0\x80", "???"},  // an encoded surrogate is no character
        {"\xC0\xAF", "??"},       // an overlong "/"
        // The flag of Scotland: a flag and the tag characters g, b, s, c, t and the cancel tag,
        // which iconv alone would drop.
        {"\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3\xF3\xA0"
         "\x81\xB4\xF3\xA0\x81\xBF",
         "???????"},
        {"a\xF3\xA0\x80\x81.", "a?."},  // the first tag character
        {"\xF3\xA0\x81", "???"},        // a tag character cut off at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeAnsi(c.utf8), c.gbk) << c.utf8;
    }
}

TEST(AnsiTextEncoding, UndecodableBytesBecomeQuestionMarks) {
    const struct {
        std::string gbk;
        std::string utf8;
    } cases[] = {
        {"a\xFF"
         "b",
         "a?b"},
        {"\xC8\xBA\x81", "群?"},  // a lead byte with nothing after it
        {"\x81\x30", "?0"},       // a lead byte whose follower is plain ASCII
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeAnsi(c.gbk), c.utf8);
    }
}

TEST(AnsiTextLines, SplitsAtCrLfAndLoneCrButNotLoneLf) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a\nb"}},
        {"a\n", {"a\n"}},
        {"a\r\rb\r\n", {"a", "", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\r\nb", {"a\n", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitLines(c.text), c.lines) << testing::PrintToString(c.text);
    }
}

TEST(AnsiTextFiles, WriteStoresExactGbkBytesAndReadDecodesThem) {
    TempFolder temp;
    const fs::path file = temp.path() / "list.txt";
    ASSERT_TRUE(writeAnsiFile(file, "群|1\r\n"));
    EXPECT_EQ(readBytes(file), "\xC8\xBA|1\r\n");
    ASSERT_TRUE(writeAnsiFile(file, "x"));
    EXPECT_EQ(readBytes(file), "x");
    writeBytes(file, "\xC8\xBA\r\n\xFF");
    EXPECT_EQ(readAnsiFile(file), "群\r\n?");
}

TEST(AnsiTextFiles, ReadAndWriteFailWhereNoFileCanBe) {
    TempFolder temp;
    EXPECT_EQ(readAnsiFile(temp.path() / "missing.txt"), std::nullopt);
    EXPECT_EQ(readAnsiFile(temp.path()), std::nullopt);
    EXPECT_FALSE(writeAnsiFile(temp.path() / "no-folder" / "a.txt", "a"));
    EXPECT_FALSE(writeAnsiFile(temp.path(), "a"));
}

TEST(AnsiTextFiles, FileNamesGbkCannotHoldStayUtf8OnDisk) {
    TempFolder temp;
    const std::string name = "한국😀群(1)成员QQ邮箱.txt";
    ASSERT_TRUE(writeAnsiFile(temp.path() / pathFromUtf8(name), "a"));
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{name});
}

TEST(AnsiTextFiles, AtomicReplaceSwapsContentAndLeavesNoOtherFile) {
    TempFolder temp;
    const fs::path file = temp.path() / "Wodequn.txt";
    ASSERT_TRUE(replaceAnsiFileAtomically(file, "群|1|2\r\n"));
    EXPECT_EQ(readBytes(file), "\xC8\xBA|1|2\r\n");
    writeBytes(file, "old content that is longer than the new");
    ASSERT_TRUE(replaceAnsiFileAtomically(file, ""));
    EXPECT_EQ(readBytes(file), "");
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"Wodequn.txt"});
}

TEST(AnsiTextFiles, FailedAtomicReplaceLeavesTargetAndFolderAsTheyWere) {
    TempFolder temp;
    const fs::path target = temp.path() / "Wodequn.txt";
    fs::create_directory(target);
    writeBytes(target / "inside.txt", "kept");

    EXPECT_FALSE(replaceAnsiFileAtomically(target, "new"));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(readBytes(target / "inside.txt"), "kept");
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"Wodequn.txt"});

    EXPECT_FALSE(replaceAnsiFileAtomically(temp.path() / "no-folder" / "Wodequn.txt", "new"));
    EXPECT_FALSE(fs::exists(temp.path() / "no-folder"));
}

TEST(FileReplace, OpeningFailuresChooseBetweenRenameInPlaceAndNothing) {
    const std::string oldBytes = "old content, longer than the new one";
    const struct {
        const char* what;
        int createError;
        int openError;
        bool replaced;
        bool sameFile;
    } cases[] = {
        {"ordinary folder", 0, 0, true, false},
        {"folder denies new files", EACCES, 0, true, true},
        {"folder forbids new files", EPERM, 0, true, true},
        {"read-only file system", EROFS, 0, true, true},
        {"file not writable", 0, EACCES, false, true},
        {"neither folder nor file writable", EACCES, EACCES, false, true},
        {"disk full", ENOSPC, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const fs::path file = temp.path() / "Wodequn.txt";
        writeBytes(file, oldBytes);
        fs::permissions(file, static_cast<fs::perms>(0640));
        const ino_t inode = statOf(file).st_ino;
        FailingOpener opener;
        opener.createError = c.createError;
        opener.openError = c.openError;

        EXPECT_EQ(replaceFileBytes(file, "new", opener), c.replaced);

        EXPECT_EQ(readBytes(file), c.replaced ? "new" : oldBytes);
        EXPECT_EQ(statOf(file).st_ino == inode, c.sameFile);
        EXPECT_EQ(modeOf(file), 0640u);
        EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"Wodequn.txt"});
    }
}

TEST(FileReplace, SymbolicLinkStaysALinkAndItsTargetGetsTheContent) {
    const UmaskScope umask(022);
    const struct {
        const char* what;
        // Name in app/ and where it points, a leading "@" standing for the temporary folder.
        std::vector<std::pair<std::string, std::string>> links;
        std::string targetName;
        bool targetExists;
    } cases[] = {
        {"relative link", {{"Wodequn.txt", "../data/list.txt"}}, "list.txt", true},
        {"absolute link", {{"Wodequn.txt", "@/data/list.txt"}}, "list.txt", true},
        {"chain of links",
         {{"Wodequn.txt", "hop.txt"}, {"hop.txt", "../data/list.txt"}},
         "list.txt",
         true},
        {"link to a missing file", {{"Wodequn.txt", "../data/new.txt"}}, "new.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const fs::path app = temp.path() / "app";
        const fs::path data = temp.path() / "data";
        fs::create_directories(app);
        fs::create_directories(data);
        if (c.targetExists) {
            writeBytes(data / c.targetName, "old list");
            fs::permissions(data / c.targetName, static_cast<fs::perms>(0640));
        }
        std::vector<std::string> appNames;
        for (const auto& [name, to] : c.links) {
            fs::create_symlink(to[0] == '@' ? temp.str() + to.substr(1) : to, app / name);
            appNames.push_back(name);
        }
        std::sort(appNames.begin(), appNames.end());
        FailingOpener opener;

        ASSERT_TRUE(replaceFileBytes(app / "Wodequn.txt", "new list", opener));

        EXPECT_EQ(readBytes(data / c.targetName), "new list");
        for (const auto& [name, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(app / name)) << name;
        }
        ASSERT_FALSE(opener.created.empty());
        EXPECT_EQ(fs::canonical(opener.created.back().parent_path()), fs::canonical(data));
        EXPECT_EQ(modeOf(data / c.targetName), c.targetExists ? 0640u : 0644u);
        EXPECT_EQ(namesIn(app), appNames);
        EXPECT_EQ(namesIn(data), std::vector<std::string>{c.targetName});
    }
}

TEST(FileReplace, LinkLoopFailsAndLeavesTheLinks) {
    TempFolder temp;
    fs::create_symlink("b", temp.path() / "a");
    fs::create_symlink("a", temp.path() / "b");
    EXPECT_FALSE(replaceFileBytes(temp.path() / "a", "new"));
    EXPECT_EQ(fs::read_symlink(temp.path() / "a"), "b");
    EXPECT_EQ(fs::read_symlink(temp.path() / "b"), "a");
    EXPECT_EQ(namesIn(temp.path()), (std::vector<std::string>{"a", "b"}));
}

TEST(FileReplace, EveryHardLinkedNameSeesTheNewContent) {
    TempFolder temp;
    const fs::path file = temp.path() / "Wodequn.txt";
    const fs::path other = temp.path() / "backup.txt";
    writeBytes(file, "old content, longer than the new one");
    fs::create_hard_link(file, other);

    ASSERT_TRUE(replaceFileBytes(file, "new"));

    EXPECT_EQ(readBytes(other), "new");
    EXPECT_EQ(statOf(file).st_ino, statOf(other).st_ino);
    EXPECT_EQ(namesIn(temp.path()), (std::vector<std::string>{"Wodequn.txt", "backup.txt"}));
}

TEST(FileReplace, PermissionsOfTheOldFileAreKeptWhateverTheUmask) {
    const UmaskScope umask(077);
    for (const unsigned mode : {0640u, 0644u, 0664u, 0755u, 0604u}) {
        TempFolder temp;
        const fs::path file = temp.path() / "Wodequn.txt";
        writeBytes(file, "old");
        fs::permissions(file, static_cast<fs::perms>(mode));
        ASSERT_TRUE(replaceFileBytes(file, "new"));
        EXPECT_EQ(modeOf(file), mode) << std::oct << mode;
        EXPECT_EQ(readBytes(file), "new");
    }
}

TEST(FileReplace, MissingFileIsCreatedWithTheUmaskDefaultUnlessTheFolderDenies) {
    const UmaskScope umask(027);
    TempFolder temp;
    const fs::path file = temp.path() / "Wodequn.txt";
    ASSERT_TRUE(replaceFileBytes(file, "new"));
    EXPECT_EQ(readBytes(file), "new");
    EXPECT_EQ(modeOf(file), 0640u);

    FailingOpener denied;
    denied.createError = EACCES;
    EXPECT_FALSE(replaceFileBytes(temp.path() / "other.txt", "new", denied));
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"Wodequn.txt"});
}

TEST(FileReplace, OwnerIsKeptWhereTheWriterMayHandTheFileBack) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another owner";
    }
    TempFolder temp;
    const fs::path file = temp.path() / "Wodequn.txt";
    writeBytes(file, "old");
    ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    fs::permissions(file, static_cast<fs::perms>(02750));

    ASSERT_TRUE(replaceFileBytes(file, "new"));

    const struct stat status = statOf(file);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_EQ(status.st_mode & 07777, 02750u);
    EXPECT_EQ(readBytes(file), "new");
}

}  // namespace
