/*
 * Runs replaceFile and renameWithoutReplacing on real files in temporary folders and checks what
 * is left on disk. Most checks read back the content, the error, the mode or attributes, and the
 * full list of names, so a stray helper file or a lost link shows up. identityOf tells a file
 * swapped in by rename from one rewritten in place, and FailingOpener forces the errors that
 * decide between the two. Windows and the other systems have separate groups of tests, because
 * attributes and sharing exist on one side, and modes, owners and umask on the other.
 */
#include "platform/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <gtest/gtest.h>

#include "ErrorOf.h"
#include "TempFolder.h"
#include "platform/FilePath.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Which file stands at path: a new one after a rename, the same one after writing in place.
std::uint64_t identityOf(const fs::path& path) {
#ifdef _WIN32
    // An access of 0 asks for metadata alone, and the share flags let other handles keep reading
    // or writing meanwhile.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    EXPECT_TRUE(GetFileInformationByHandle(file, &information)) << path;
    CloseHandle(file);
    // The index comes in two 32-bit halves; the high one is widened before the shift so that no
    // bits are lost. High 1 and low 2 give 0x100000002.
    return (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
#else
    // lstat does not follow a symbolic link, so a link at path would give its own inode. The inode
    // number is unique only within one file system, which is enough for files in the same folder.
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_ino;
#endif
}

#ifndef _WIN32
// A failed lstat is recorded as a test failure without stopping the test, and the caller gets an
// all-zero struct.
struct stat statOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100640
// becomes 0640, while 02750 keeps its setgid bit.
unsigned modeOf(const fs::path& path) {
    return statOf(path).st_mode & 07777;
}

#endif

// Fails the chosen opening with the chosen errno, as a closed folder or a read-only file does for
// an ordinary user even where the tests run as root, and records where fresh files were made.
class FailingOpener : public FileOpener {
public:
    // Zero lets the call through to the real FileOpener; another value is the errno the call fails
    // with.
    int createError = 0;
    int openError = 0;
    // Mutable because createNew is const. The path is added before the failure check, so refused
    // attempts are recorded too.
    mutable std::vector<fs::path> created;

    int createNew(const fs::path& path, fs::perms mode) const override {
        created.push_back(path);
        return fail(createError) ? -1 : FileOpener::createNew(path, mode);
    }
    int openForWriting(const fs::path& path) const override {
        return fail(openError) ? -1 : FileOpener::openForWriting(path);
    }

private:
    // Stores the code even when it is zero, which clears a stale errno before the real opener
    // runs. The caller then returns -1 with errno set, as a failed system call does.
    static bool fail(int error) {
        errno = error;
        return error != 0;
    }
};

// Each row pairs forced errors with an outcome. Success with a new identity means a rename,
// success with the old identity means writing in place, and failure must leave the old file whole.
// EACCES, EPERM and EROFS on creation lead to writing in place, but ENOSPC does not. A file that
// refuses writing is left alone even though its folder would allow a rename.
TEST(FileReplace, OpeningFailuresChooseBetweenRenameInPlaceAndNothing) {
    // At 36 bytes against the 3 of "new", an in-place write that failed to cut the file would
    // leave a visible tail.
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
#ifndef _WIN32
        // Set explicitly so the expected mode does not hang on the umask; 0640 also differs from
        // the 0644 that a umask of 022 would give a fresh file.
        fs::permissions(file, static_cast<fs::perms>(0640));
#endif
        const std::uint64_t identity = identityOf(file);
        FailingOpener opener;
        opener.createError = c.createError;
        opener.openError = c.openError;

        const std::error_code error = errorOf(replaceFile(file, "new", opener));

        EXPECT_EQ(!error, c.replaced) << error.message();
        if (!c.replaced) {
            // The refusal to open the file takes precedence; the creation error is the reason only
            // where opening was not made to fail, as with ENOSPC.
            const int reason = c.openError != 0 ? c.openError : c.createError;
            // Comparing two error_code values checks the category as well as the number, so the
            // errno must arrive in the generic category.
            EXPECT_EQ(error, std::error_code(reason, std::generic_category()));
        }

        EXPECT_EQ(readBytes(file), c.replaced ? "new" : oldBytes);
        EXPECT_EQ(identityOf(file) == identity, c.sameFile);
#ifndef _WIN32
        EXPECT_EQ(modeOf(file), 0640u);
#endif
        EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"Wodequn.txt"});
    }
}

// Nothing is refused here, so a rename would succeed but leave backup.txt with the old bytes. Both
// names can show the new content under one identity only if the shared file itself is rewritten.
TEST(FileReplace, EveryHardLinkedNameSeesTheNewContent) {
    TempFolder temp;
    const fs::path file = temp.path() / "Wodequn.txt";
    const fs::path other = temp.path() / "backup.txt";
    writeBytes(file, "old content, longer than the new one");
    fs::create_hard_link(file, other);

    ASSERT_EQ(errorOf(replaceFile(file, "new")), std::error_code());

    EXPECT_EQ(readBytes(other), "new");
    EXPECT_EQ(identityOf(file), identityOf(other));
    EXPECT_EQ(namesIn(temp.path()), (std::vector<std::string>{"Wodequn.txt", "backup.txt"}));
}

#ifdef _WIN32
// Windows has no file modes, owners or umask, and its symbolic links need a privilege ordinary
// users lack; the tests of those are Linux's. What Windows has instead is checked here: the
// read-only attribute, which binds every user, administrators too, and the other attributes.

TEST(FileReplace, ReadOnlyFileIsLeftWholeAndTheReasonSaysSo) {
    TempFolder temp;
    const fs::path file = temp.path() / "Wodequn.txt";
    writeBytes(file, "old");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));

    // Comparison with std::errc goes through the category's mapping, so a native Windows access
    // error matches as well as a generic one.
    EXPECT_EQ(errorOf(replaceFile(file, "new")), std::errc::permission_denied);

    EXPECT_EQ(readBytes(file), "old");
    EXPECT_NE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"Wodequn.txt"});
    // DeleteFile refuses a read-only file, so the attribute is cleared to leave one that can be
    // deleted.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileReplace, ReplacedFileKeepsItsAttributes) {
    TempFolder temp;
    const fs::path file = temp.path() / "Wodequn.txt";
    writeBytes(file, "old content, longer than the new one");
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), kept));

    ASSERT_EQ(errorOf(replaceFile(file, "new")), std::error_code());

    EXPECT_EQ(readBytes(file), "new");
    // The mask ignores other attributes. Hidden is the telling one, since a newly created file
    // does not get it by default.
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & kept, kept);
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"Wodequn.txt"});
}

TEST(FileReplace, FileOpenElsewhereWithoutSharingIsLeftAsItWas) {
    TempFolder temp;
    const fs::path file = temp.path() / "Wodequn.txt";
    writeBytes(file, "old");
    // A share mode of 0 makes other attempts to open the file for reading, writing or deleting
    // fail until this handle is closed.
    const HANDLE locked =
        CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);

    const std::error_code error = errorOf(replaceFile(file, "new"));

    // Must come before readBytes, which could not open the file while the handle stands.
    CloseHandle(locked);
    EXPECT_TRUE(error);
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"Wodequn.txt"});
}
#else
// Sets the process's umask for one test.
class UmaskScope {
public:
    // umask returns the previous mask as it sets the new one, so one call does both. The mask
    // belongs to the whole process, hence the restore in the destructor.
    explicit UmaskScope(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskScope() { ::umask(saved_); }
    // A copy would restore the saved mask a second time, possibly over a newer one.
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t saved_;
};

TEST(FileReplace, SymbolicLinkStaysALinkAndItsTargetGetsTheContent) {
    // Fixes the mode expected for a target that did not exist: 0666 without 022 is 0644.
    const UmaskScope umask(022);
    const struct {
        const char* what;
        // Name in app/ and where it points, a leading "@" standing for the temporary folder.
        std::vector<std::pair<std::string, std::string> > links;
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
            // "@/data/list.txt" becomes the temporary folder plus "/data/list.txt". Other targets
            // are stored as they stand and resolve from app/, where the link lies.
            fs::create_symlink(to[0] == '@' ? temp.str() + to.substr(1) : to, app / name);
            appNames.push_back(name);
        }
        // namesIn is expected to give byte order, in which the capital W comes before h.
        std::sort(appNames.begin(), appNames.end());
        FailingOpener opener;

        ASSERT_EQ(errorOf(replaceFile(app / "Wodequn.txt", "new list", opener)), std::error_code());

        EXPECT_EQ(readBytes(data / c.targetName), "new list");
        for (const auto& [name, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(app / name)) << name;
        }
        // Stops the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(opener.created.empty());
        // The fresh file must lie beside the target, not beside the link, since a rename cannot
        // cross file systems. canonical removes differences such as app/../data against data.
        EXPECT_EQ(fs::canonical(opener.created.back().parent_path()), fs::canonical(data));
        EXPECT_EQ(modeOf(data / c.targetName), c.targetExists ? 0640u : 0644u);
        EXPECT_EQ(namesIn(app), appNames);
        EXPECT_EQ(namesIn(data), std::vector<std::string>{c.targetName});
    }
}

// Here a points to b and b back to a, so following them never reaches a file. read_symlink reads a
// link's own text without following it, which works even in a loop.
TEST(FileReplace, LinkLoopFailsAndLeavesTheLinks) {
    TempFolder temp;
    fs::create_symlink("b", temp.path() / "a");
    fs::create_symlink("a", temp.path() / "b");
    EXPECT_EQ(errorOf(replaceFile(temp.path() / "a", "new")),
              std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(fs::read_symlink(temp.path() / "a"), "b");
    EXPECT_EQ(fs::read_symlink(temp.path() / "b"), "a");
    EXPECT_EQ(namesIn(temp.path()), (std::vector<std::string>{"a", "b"}));
}

// A umask of 077 would cut 0664 to 0600 at creation, so passing the old mode to the opening call
// is not enough; it has to be set afterwards.
TEST(FileReplace, PermissionsOfTheOldFileAreKeptWhateverTheUmask) {
    const UmaskScope umask(077);
    for (const unsigned mode : {0640u, 0644u, 0664u, 0755u, 0604u}) {
        TempFolder temp;
        const fs::path file = temp.path() / "Wodequn.txt";
        writeBytes(file, "old");
        fs::permissions(file, static_cast<fs::perms>(mode));
        ASSERT_EQ(errorOf(replaceFile(file, "new")), std::error_code());
        EXPECT_EQ(modeOf(file), mode) << std::oct << mode;
        EXPECT_EQ(readBytes(file), "new");
    }
}

TEST(FileReplace, MissingFileIsCreatedWithTheUmaskDefaultUnlessTheFolderDenies) {
    const UmaskScope umask(027);
    TempFolder temp;
    const fs::path file = temp.path() / "Wodequn.txt";
    ASSERT_EQ(errorOf(replaceFile(file, "new")), std::error_code());
    EXPECT_EQ(readBytes(file), "new");
    // 0666 without the umask bits 027 leaves 0640.
    EXPECT_EQ(modeOf(file), 0640u);

    FailingOpener denied;
    // With no old file to write into, a refused creation has no fallback and must be reported.
    denied.createError = EACCES;
    EXPECT_EQ(errorOf(replaceFile(temp.path() / "other.txt", "new", denied)),
              std::errc::permission_denied);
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
    // Set after chown, which can clear the setgid bit. The same order matters for a replacement
    // that must end with both the owner and 02750.
    fs::permissions(file, static_cast<fs::perms>(02750));

    ASSERT_EQ(errorOf(replaceFile(file, "new")), std::error_code());

    const struct stat status = statOf(file);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_EQ(status.st_mode & 07777, 02750u);
    EXPECT_EQ(readBytes(file), "new");
}

#endif

TEST(RenameWithoutReplacing, GivesTheFileAFreeNameAndNeverTakesOne) {
    TempFolder temp;
    const fs::path sheet = temp.path() / pathFromUtf8("群(1)成员.txt");
    const fs::path renamed = temp.path() / pathFromUtf8("群(1)成员.xls");
    const fs::path taken = temp.path() / "taken.xls";
    writeBytes(sheet, "members");
    writeBytes(taken, "kept");

    const struct {
        const char* what;
        fs::path from;
        fs::path to;
        std::error_code error;
    } cases[] = {
        {"a taken name", sheet, taken, std::make_error_code(std::errc::file_exists)},
        {"no file to rename", temp.path() / "missing.txt", temp.path() / "missing.xls",
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {"a free name", sheet, renamed, {}},
    };
    // Order matters: the last row moves sheet away, and the taken-name row before it needs sheet
    // still in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(renameWithoutReplacing(c.from, c.to)), c.error);
    }
    EXPECT_EQ(readBytes(taken), "kept");
    EXPECT_EQ(readBytes(renamed), "members");
    EXPECT_FALSE(fs::exists(sheet));
}

}  // namespace
