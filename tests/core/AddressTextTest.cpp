/*
 * Pins the exact bytes that the address text functions give when they join lines with semicolons,
 * split them again, cut a list into parts and build file names. Each table row is an input with
 * its full expected result, and a failing row prints its input escaped, so that CR and LF can be
 * told apart. Escapes such as \xC4\xE3 are GBK bytes, which must come through unchanged.
 */
#include "tools/AddressText.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/FolderFiles.h"

namespace {

// Only the pair CR LF is replaced; a lone CR or LF stays as content. In "a\r\r\nb\n\r\n" the first
// CR and the LF after b survive, and the two pairs become semicolons. The closing CR LF is added
// even to empty input.
TEST(SingleLineForm, EveryCrLfBecomesASemicolonAndOneCrLfEndsTheText) {
    const struct {
        std::string input;
        std::string output;
    } cases[] = {
        {"a@qq.com\r\nb@qq.com\r\n", "a@qq.com;b@qq.com;\r\n"},
        {"a@qq.com\r\n\r\nb@qq.com\r\n", "a@qq.com;;b@qq.com;\r\n"},
        {"", "\r\n"},
        {"a@qq.com\r\n", "a@qq.com;\r\n"},
        // An address file as an extraction writes it: the list and one more CR LF.
        {"a@qq.com\r\nb@qq.com\r\n\r\n", "a@qq.com;b@qq.com;;\r\n"},
        {"\r\n", ";\r\n"},
        {"a@qq.com\r\nb@qq.com", "a@qq.com;b@qq.com\r\n"},
        {"a\rb\nc\r\n", "a\rb\nc;\r\n"},
        {"a\r\r\nb\n\r\n", "a\r;b\n;\r\n"},
        {"\r", "\r\r\n"},
        {"\n\r", "\n\r\r\n"},
        {"\xC4\xE3\xBA\xC3\r\n\xCA\xC0\r\n", "\xC4\xE3\xBA\xC3;\xCA\xC0;\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toSingleLine(c.input), c.output) << testing::PrintToString(c.input);
    }
}

// Spaces and tabs are trimmed from the ends of a piece but kept inside it, and duplicates stay and
// are counted: "a;a;a" gives three lines.
TEST(MultiLineForm, SplitsAtSemicolonsAndLineEndsAndDropsEmptyPieces) {
    const struct {
        std::string input;
        std::string output;
        std::size_t count;
    } cases[] = {
        {"a@qq.com;b@qq.com;;\r\n", "a@qq.com\r\nb@qq.com\r\n", 2},
        {"", "", 0},
        {";;\r\n", "", 0},
        {" a@qq.com ; b@qq.com\t;c@qq.com", "a@qq.com\r\nb@qq.com\r\nc@qq.com\r\n", 3},
        {"a;b\r\nc;d\nE;e\r", "a\r\nb\r\nc\r\nd\r\nE\r\ne\r\n", 6},
        {"a;a;a", "a\r\na\r\na\r\n", 3},
        {"\xC4\xE3;\xCA\xC0 x", "\xC4\xE3\r\n\xCA\xC0 x\r\n", 2},
    };
    for (const auto& c : cases) {
        const AddressList list = toMultiLine(c.input);
        EXPECT_EQ(list.text, c.output) << testing::PrintToString(c.input);
        EXPECT_EQ(list.count, c.count) << testing::PrintToString(c.input);
    }
}

// The round trip returns the addresses but not the blank lines: these become doubled semicolons,
// whose empty pieces are dropped.
TEST(MultiLineForm, UndoesTheSingleLineFormOfAnAddressFile) {
    const std::string file = "1@qq.com\r\n2@qq.com\r\n\r\n3@qq.com\r\n\r\n";
    EXPECT_EQ(toMultiLine(toSingleLine(file)).text, "1@qq.com\r\n2@qq.com\r\n3@qq.com\r\n");
}

// Five lines by 2 give parts of 2, 2 and 1. A lone CR ends a line here but a lone LF does not, so
// "a\rb\nc\r\nd" holds three lines, the second being "b\nc". A part size of 0 gives no parts.
TEST(AddressSplit, CutsTheNonEmptyLinesIntoPartsOfTheGivenSize) {
    const struct {
        std::string input;
        std::size_t perPart;
        std::vector<std::string> parts;
    } cases[] = {
        {"a\r\nb\r\nc\r\nd\r\ne\r\n\r\n", 2, {"a\r\nb\r\n", "c\r\nd\r\n", "e\r\n"}},
        {"a\r\n\r\nb\r\n\r\n", 1, {"a\r\n", "b\r\n"}},
        {"a\r\nb\r\n", 2, {"a\r\nb\r\n"}},
        {"a\r\nb\r\n", 5, {"a\r\nb\r\n"}},
        {"a\rb\nc\r\nd", 2, {"a\r\nb\nc\r\n", "d\r\n"}},
        {"a\r\nb\r\n", 0, {}},
        {"\r\n\r\n", 3, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitIntoParts(c.input, c.perPart), c.parts)
            << testing::PrintToString(c.input) << " by " << c.perPart;
    }
}

// Only the last extension counts, and a name without a dot has none. The suffix leaves the letter
// case of the extension alone.
TEST(AddressFileNames, TxtInAnyCaseAndSuffixBeforeTheExtension) {
    EXPECT_TRUE(hasTxtExtension("a.txt"));
    EXPECT_TRUE(hasTxtExtension("a.TXT"));
    EXPECT_TRUE(hasTxtExtension("AllEmail.tXt"));
    EXPECT_FALSE(hasTxtExtension("a.xls"));
    EXPECT_FALSE(hasTxtExtension("a.txt.xls"));
    EXPECT_FALSE(hasTxtExtension("txt"));

    EXPECT_EQ(nameWithSuffix("a.txt", "(单行)"), "a(单行).txt");
    EXPECT_EQ(nameWithSuffix("12345群成员QQ邮箱.TXT", "_3"), "12345群成员QQ邮箱_3.TXT");
    EXPECT_EQ(nameWithSuffix("v1.2.txt", "_1"), "v1.2_1.txt");
    EXPECT_EQ(nameWithSuffix("list", "_1"), "list_1");
}

}  // namespace
