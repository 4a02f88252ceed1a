#include "platform/FilePath.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/AnsiText.h"
#include "platform/FolderListing.h"

namespace fs = std::filesystem;

namespace {

TEST(AnsiTextFiles, FileNamesGbkCannotHoldStayUtf8OnDisk) {
    TempFolder temp;
    const std::string name = "한국😀群(1)成员QQ邮箱.txt";
    ASSERT_TRUE(writeAnsiFile(temp.path() / pathFromUtf8(name), "a"));
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{name});
}

#ifdef _WIN32
// Windows keeps names in UTF-16. A Chinese name must reach the disk as those characters whatever
// the system's code page is (Wine runs the tests with a Western one).
TEST(AnsiTextFiles, ChineseFileNameReachesWindowsAsItsOwnCharacters) {
    TempFolder temp;
    const std::string name = "测试群(12345)成员QQ邮箱.txt";
    const fs::path file = temp.path() / pathFromUtf8(name);
    ASSERT_TRUE(writeAnsiFile(file, "群"));

    std::vector<std::wstring> onDisk;
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        onDisk.push_back(entry.path().filename().native());
    }
    EXPECT_EQ(onDisk, std::vector<std::wstring>{L"测试群(12345)成员QQ邮箱.txt"});
    EXPECT_EQ(listTextFiles(temp.str()), std::vector<std::string>{name});
    EXPECT_EQ(readAnsiFile(file), "群");
    EXPECT_EQ(utf8FromPath(file.filename()), name);
    EXPECT_EQ(kNativeSeparator, '\\');
}
#endif

}  // namespace
