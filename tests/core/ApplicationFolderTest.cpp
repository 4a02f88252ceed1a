#include "program/ApplicationFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../fakes/ReadOnlyDisk.h"
#include "TempFolder.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

// The location of the program does not decide: the same /usr/lib path is kept or left depending on
// the flag alone. A documents path that ends in a slash, or is only "/", must not lead to a
// doubled separator.
TEST(ApplicationFolder, BesideTheProgramUnlessInstalledThenInTheDocumentsFolder) {
    const struct {
        const char* program;
        bool installed;
        const char* documents;
        const char* folder;
    } cases[] = {
        {"/home/li/orvanta-1.0.0", false, "/home/li/Documents", "/home/li/orvanta-1.0.0"},
        {"/usr/lib/orvanta", false, "/root/Documents", "/usr/lib/orvanta"},
        {"/usr/lib/orvanta", true, "/home/li/Documents", "/home/li/Documents/Orvanta"},
        {"/usr/lib/orvanta", true, "/root/Documents", "/root/Documents/Orvanta"},
        {"/usr/lib/orvanta", true, "/home/李/文档", "/home/李/文档/Orvanta"},
        {"/usr/lib/orvanta", true, "/home/li/My Documents/", "/home/li/My Documents/Orvanta"},
        {"/usr/lib/orvanta", true, "/", "/Orvanta"},
    };
    for (const auto& c : cases) {
        // Windows joins with its own separator; the folder is the same.
        std::string folder = applicationFolder(c.program, c.installed, c.documents);
        std::replace(folder.begin(), folder.end(), '\\', '/');
        EXPECT_EQ(folder, c.folder)
            << c.program << (c.installed ? " installed, " : " portable, ") << c.documents;
    }
}

// A program folder and a home with nothing in it yet, as on a fresh installation.
class OpenedApplicationFolder : public ::testing::Test {
protected:
    // Only the program folder is made. The documents folder and its parent stay absent, so a test
    // can see whether anything was created there.
    void SetUp() override { fs::create_directories(program); }

    void markInstalled() { writeBytes(program / std::string(kInstalledMarker), "package\n"); }

    OpenedFolder open() const {
        return openApplicationFolder(utf8FromPath(program), utf8FromPath(documents));
    }

    // Must stay declared before the two paths, which are initialized from it in order of
    // declaration.
    TempFolder scratch;
    fs::path program = scratch.path() / "lib" / "orvanta";
    fs::path documents = scratch.path() / "home" / pathFromUtf8("文档");
};

TEST_F(OpenedApplicationFolder, WithoutTheMarkerIsTheProgramFolderAndCreatesNothing) {
    const OpenedFolder opened = open();
    EXPECT_EQ(opened.path, utf8FromPath(program));
    EXPECT_EQ(opened.problem, "");
    // Looks at the parent, so that even a half-made path to the documents folder would be noticed.
    EXPECT_FALSE(fs::exists(documents.parent_path()));
}

// The folder's modes bind an ordinary user; the read-only disk binds root too, so that a program
// that tried a write to choose its folder would be caught for every user.
TEST_F(OpenedApplicationFolder, AReadOnlyProgramFolderWithoutTheMarkerStaysTheApplicationFolder) {
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
    const ReadOnlyDisk readOnly;
    EXPECT_EQ(open().path, utf8FromPath(program));
    EXPECT_FALSE(fs::exists(documents.parent_path()));
    EXPECT_EQ(fs::directory_iterator(program), fs::directory_iterator());
}

TEST_F(OpenedApplicationFolder, AFolderNamedLikeTheMarkerIsNoMarker) {
    // The marker counts only as a file; a folder of that name leaves the program portable.
    fs::create_directory(program / std::string(kInstalledMarker));
    EXPECT_EQ(open().path, utf8FromPath(program));
}

TEST_F(OpenedApplicationFolder, WithTheMarkerCreatesOrvantaInTheDocumentsFolder) {
    markInstalled();
    const OpenedFolder opened = open();
    EXPECT_EQ(opened.path, utf8FromPath(documents / "Orvanta"));
    EXPECT_EQ(opened.problem, "");
    EXPECT_TRUE(fs::is_directory(documents / "Orvanta"));
    // The one entry is the marker that the test itself wrote.
    EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 1)
        << "something was written beside the installed program";
}

TEST_F(OpenedApplicationFolder, AnExistingFolderKeepsWhatItHolds) {
    markInstalled();
    fs::create_directories(documents / "Orvanta" / pathFromUtf8("QQ群成员"));
    writeBytes(documents / "Orvanta" / "Wodequn.txt", "|123456|35\r\n");
    EXPECT_EQ(open().problem, "");
    EXPECT_TRUE(fs::is_directory(documents / "Orvanta" / pathFromUtf8("QQ群成员")));
    // The line is 12 bytes with its CR LF, so an unchanged size shows that the file was not
    // emptied or rewritten at another length.
    EXPECT_EQ(fs::file_size(documents / "Orvanta" / "Wodequn.txt"), 12u);
}

TEST_F(OpenedApplicationFolder, AFileInTheWayIsReportedWithThePath) {
    markInstalled();
    fs::create_directories(documents);
    // An ordinary file takes the name the folder needs. The path is still returned, and the
    // problem text has to contain it so that the user can find the obstacle.
    writeBytes(documents / "Orvanta", "not a folder");
    const OpenedFolder opened = open();
    EXPECT_EQ(opened.path, utf8FromPath(documents / "Orvanta"));
    EXPECT_NE(opened.problem.find(utf8FromPath(documents / "Orvanta")), std::string::npos)
        << opened.problem;
}

}  // namespace
