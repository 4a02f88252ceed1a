#include "platform/FilePath.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/AnsiText.h"

namespace fs = std::filesystem;

namespace {

TEST(AnsiTextFiles, FileNamesGbkCannotHoldStayUtf8OnDisk) {
    TempFolder temp;
    const std::string name = "한국😀群(1)成员QQ邮箱.txt";
    ASSERT_TRUE(writeAnsiFile(temp.path() / pathFromUtf8(name), "a"));
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{name});
}

}  // namespace
