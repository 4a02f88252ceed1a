#include "platform/PrivateFile.h"

#include <gtest/gtest.h>

#include <set>

#include "TempFolder.h"
#include "platform/FilePath.h"
#include "results/WriteProblem.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "orvanta-details-";

// A name handed out twice would let two workbooks, of two processes or two runs, share a file.
TEST(PrivateFile, EveryCallCreatesAnEmptyFileOfItsOwnThatOnlyItsOwnerMayOpen) {
#ifndef _WIN32
    // Even where the user lets everyone read new files.
    struct MaskScope {
        mode_t saved = ::umask(0);
        ~MaskScope() { ::umask(saved); }
    } everyoneMayRead;
#endif
    TempFolder temp;
    std::set<fs::path> made;
    for (int i = 0; i < 20; ++i) {
        const Result<fs::path> file = createPrivateFile(temp.path(), kPrefix);
        ASSERT_TRUE(file) << file.error().code.message();
        EXPECT_EQ(file->parent_path(), temp.path());
        EXPECT_TRUE(utf8FromPath(file->filename()).starts_with(kPrefix)) << *file;
        EXPECT_TRUE(fs::is_regular_file(*file)) << *file;
        EXPECT_EQ(fs::file_size(*file), 0u) << *file;
#ifndef _WIN32
        EXPECT_EQ(fs::status(*file).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << *file;
#endif
        EXPECT_TRUE(made.insert(*file).second) << "given twice: " << *file;
    }
    EXPECT_EQ(namesIn(temp.path()).size(), made.size());
}

TEST(PrivateFile, AFolderThatIsNotThereGivesAReasonTheUserCanRead) {
    TempFolder temp;
    writeBytes(temp.path() / "plain", "x");
    const struct {
        const char* what;
        fs::path folder;
        const char* problem;
    } cases[] = {
        {"missing folder", temp.path() / "missing", "文件夹“missing”不存在"},
        {"a file in the folder's place", temp.path() / "plain",
         "同名的文件占着文件夹“plain”的位置"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<fs::path> file = createPrivateFile(c.folder, kPrefix);
        ASSERT_FALSE(file) << *file;
        EXPECT_EQ(writeProblemText(file.error(), c.folder), c.problem);
    }
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"plain"});
}

}  // namespace
