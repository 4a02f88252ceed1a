#include "results/ResultStore.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kStartupFolders = {
    "QQ群成员",
    "QQ群成员邮箱",
    "QQ群成员群名片(昵称)Excel",
    "QQ群成员群名片(昵称)",
    "QQ群成员号码Excel",
    "QQ群成员邮箱(不换行格式)",
    "QQ群成员群名片",
    "temp1",
    "temp2",
    "temp3",
    "QQ群成员详情(Excel)",
};

TEST(ResultStoreLayout, StartupFoldersInCreationOrder) {
    const auto folders = startupFolders();
    EXPECT_EQ(std::vector<std::string>(folders.begin(), folders.end()), kStartupFolders);
}

TEST(ResultStoreLayout, VersionNameChoosesVariantAndNameForm) {
    const struct {
        std::string_view version;
        ScanVariant variant;
        NameForm form;
    } cases[] = {
        {"Windows XP", ScanVariant::Staged, NameForm::GroupNamed},
        {"Windows Vista", ScanVariant::Staged, NameForm::GroupNamed},
        {"Windows 7", ScanVariant::Record, NameForm::NumberOnly},
        {"Windows 8", ScanVariant::Record, NameForm::NumberOnly},
        {"Windows 2000", ScanVariant::Record, NameForm::GroupNamed},
        {"未知系统版本", ScanVariant::Record, NameForm::GroupNamed},
        {"", ScanVariant::Record, NameForm::GroupNamed},
        {"windows xp", ScanVariant::Record, NameForm::GroupNamed},
        {"Windows 7 ", ScanVariant::Record, NameForm::GroupNamed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scanVariantFor(c.version), c.variant) << c.version;
        EXPECT_EQ(nameFormFor(c.version), c.form) << c.version;
    }
}

TEST(ResultStoreNaming, EveryRoleInBothForms) {
    const struct {
        FileRole role;
        std::string_view folder;
        std::string groupNamed;
        std::string numberOnly;
    } cases[] = {
        {FileRole::Address, "QQ群成员邮箱", "测试群群(12345)成员QQ邮箱.txt",
         "12345群成员QQ邮箱.txt"},
        {FileRole::Number, "QQ群成员", "测试群群(12345)成员QQ号.txt", "12345群成员QQ号.txt"},
        {FileRole::RecordCard, "QQ群成员群名片(昵称)", "测试群群(12345)成员群名片(昵称).txt",
         "12345群成员群名片(昵称).txt"},
        {FileRole::StagedCard, "QQ群成员群名片(昵称)", "测试群群(12345)成员群名片.txt",
         "测试群群(12345)成员群名片.txt"},
        {FileRole::StagedEmailSheet, "QQ群成员群名片(昵称)Excel", "测试群群(12345)成员群名片.xls",
         "测试群群(12345)成员群名片.xls"},
        {FileRole::StagedNumberSheet, "QQ群成员号码Excel", "测试群群(12345)成员群名片.xls",
         "测试群群(12345)成员群名片.xls"},
        {FileRole::StagingEmails, "temp1", "测试群群(12345)成员QQ邮箱.txt",
         "测试群群(12345)成员QQ邮箱.txt"},
        {FileRole::StagingNumbers, "temp2", "测试群群(12345)成员QQ号.txt",
         "测试群群(12345)成员QQ号.txt"},
        {FileRole::StagingCards, "temp3", "测试群群(12345)成员群名片(昵称).txt",
         "测试群群(12345)成员群名片(昵称).txt"},
        {FileRole::DetailsWorkbook, "QQ群成员详情(Excel)", "测试群群(12345)成员详情.xlsx",
         "测试群群(12345)成员详情.xlsx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folderOf(c.role), c.folder);
        EXPECT_EQ(resultFileName(c.role, NameForm::GroupNamed, "测试群", "12345"), c.groupNamed);
        EXPECT_EQ(resultFileName(c.role, NameForm::NumberOnly, "测试群", "12345"), c.numberOnly);
    }
}

TEST(ResultStoreNaming, GroupTextsAreTakenAsTheyStand) {
    EXPECT_EQ(resultFileName(FileRole::Address, NameForm::GroupNamed, "", "123"),
              "群(123)成员QQ邮箱.txt");
    EXPECT_EQ(resultFileName(FileRole::Number, NameForm::NumberOnly, "名", "987"),
              "987群成员QQ号.txt");
    EXPECT_EQ(resultFileName(FileRole::Address, NameForm::GroupNamed, "\"Q\" 群 ", " 1"),
              "\"Q\" 群 群( 1)成员QQ邮箱.txt");
}

TEST(ResultStorePaths, SeparatorIsAddedOnlyWhenTheFolderLacksOne) {
    const struct {
        std::string_view folder;
        char separator;
        std::string joined;
    } cases[] = {
        {"E:\\", '\\', "E:\\QQ群成员邮箱"},
        {"D:\\Tools", '\\', "D:\\Tools\\QQ群成员邮箱"},
        {"/", '/', "/QQ群成员邮箱"},
        {"/opt/x", '/', "/opt/x/QQ群成员邮箱"},
        {"/opt/x/", '\\', "/opt/x/QQ群成员邮箱"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinUnder(c.folder, "QQ群成员邮箱", c.separator), c.joined);
    }
}

TEST(ResultStorePaths, ResultPathJoinsFolderAndFileName) {
    EXPECT_EQ(resultPath("E:\\", FileRole::Address, NameForm::NumberOnly, "名", "42", '\\'),
              "E:\\QQ群成员邮箱\\42群成员QQ邮箱.txt");
    EXPECT_EQ(
        resultPath("D:\\Tools", FileRole::StagingCards, NameForm::NumberOnly, "名", "42", '\\'),
        "D:\\Tools\\temp3\\名群(42)成员群名片(昵称).txt");
    EXPECT_EQ(
        resultPath("/opt/x", FileRole::StagedNumberSheet, NameForm::GroupNamed, "名", "42", '/'),
        "/opt/x/QQ群成员号码Excel/名群(42)成员群名片.xls");
}

TEST(ResultStoreFolders, FirstStartCreatesEveryFolder) {
    TempFolder temp;
    const fs::path app = temp.path() / pathFromUtf8("程序 目录");
    fs::create_directory(app);

    createResultFolders(app.string());

    for (const std::string& name : kStartupFolders) {
        EXPECT_TRUE(fs::is_directory(app / pathFromUtf8(name))) << name;
    }
}

TEST(ResultStoreFolders, SecondStartLeavesFoldersAndTheirFilesUntouched) {
    TempFolder temp;
    createResultFolders(temp.str());
    const fs::path kept = temp.path() / pathFromUtf8("QQ群成员邮箱") / "a.txt";
    writeBytes(kept, "a\r\n");

    createResultFolders(temp.str());

    EXPECT_EQ(readBytes(kept), "a\r\n");
}

TEST(ResultStoreFolders, PlainFileInPlaceOfAFolderStaysAndTheOthersAreCreated) {
    TempFolder temp;
    const fs::path blocker = temp.path() / pathFromUtf8("QQ群成员群名片(昵称)");
    writeBytes(blocker, "not a folder");

    createResultFolders(temp.str());

    EXPECT_TRUE(fs::is_regular_file(blocker));
    EXPECT_EQ(readBytes(blocker), "not a folder");
    for (const std::string& name : kStartupFolders) {
        if (name != "QQ群成员群名片(昵称)") {
            EXPECT_TRUE(fs::is_directory(temp.path() / pathFromUtf8(name))) << name;
        }
    }
}

TEST(ResultStoreFolders, MissingApplicationFolderCreatesNothingAndDoesNotThrow) {
    TempFolder temp;
    const fs::path app = temp.path() / "missing";
    createResultFolders(app.string());
    EXPECT_FALSE(fs::exists(app));
}

TEST(ResultStoreFolders, StagingFoldersAreRemovedWithReadOnlyContent) {
    TempFolder temp;
    createResultFolders(temp.str());
    const fs::path temp1 = temp.path() / "temp1";
    writeBytes(temp1 / "a.txt", "a");
    writeBytes(temp1 / "locked.txt", "b");
    fs::permissions(temp1 / "locked.txt", fs::perms::owner_read, fs::perm_options::replace);
    const fs::path sealed = temp.path() / "temp2" / "sealed";
    fs::create_directory(sealed);
    writeBytes(sealed / "c.txt", "c");
    fs::permissions(sealed, fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    fs::create_directory(temp.path() / "temp3" / "deeper");
    writeBytes(temp.path() / "temp3" / "deeper" / "d.txt", "d");
    ASSERT_TRUE(fs::is_regular_file(temp.path() / "temp3" / "deeper" / "d.txt"));
    writeBytes(temp.path() / pathFromUtf8("QQ群成员邮箱") / "kept.txt", "kept");

    removeStagingFolders(temp.str());

    EXPECT_FALSE(fs::exists(temp.path() / "temp1"));
    EXPECT_FALSE(fs::exists(temp.path() / "temp2"));
    EXPECT_FALSE(fs::exists(temp.path() / "temp3"));
    EXPECT_EQ(readBytes(temp.path() / pathFromUtf8("QQ群成员邮箱") / "kept.txt"), "kept");
}

// A staging folder the user removed while the program ran keeps none of the others from going.
TEST(ResultStoreFolders, AMissingStagingFolderLeavesTheOthersToBeRemoved) {
    TempFolder temp;
    createResultFolders(temp.str());
    writeBytes(temp.path() / "temp2" / "b.txt", "b");
    writeBytes(temp.path() / "temp3" / "c.txt", "c");
    fs::remove_all(temp.path() / "temp1");

    removeStagingFolders(temp.str());

    EXPECT_FALSE(fs::exists(temp.path() / "temp2"));
    EXPECT_FALSE(fs::exists(temp.path() / "temp3"));
    EXPECT_TRUE(fs::is_directory(temp.path() / pathFromUtf8("QQ群成员邮箱")));
}

TEST(ResultStoreFolders, StagingRemovalPassesOverAPlainFileOfThatName) {
    TempFolder temp;
    writeBytes(temp.path() / "temp2", "not a folder");
    fs::create_directory(temp.path() / "temp3");

    removeStagingFolders(temp.str());

    EXPECT_EQ(readBytes(temp.path() / "temp2"), "not a folder");
    EXPECT_FALSE(fs::exists(temp.path() / "temp3"));
}

}  // namespace
