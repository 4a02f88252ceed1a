#include "platform/AnsiText.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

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
        {"a😀b", "a?b"},          {"한글", "??"},     {"群한", "\xC8\xBA?"},
        {"x\xFFy", "x?y"},       {"\xE4\xB8", "??"},  // a character cut off at the end
        {"\xED\xA0\x80", "???"},                      // an encoded surrogate is no character
        {"\xC0\xAF", "??"},                           // an overlong "/"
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

}  // namespace
