#include "page/PageText.h"

#include <gtest/gtest.h>

TEST(GroupNumberFromAddress, ReadsTheNumberAfterTheFirstGid) {
    const struct {
        const char* url;
        const char* number;
    } cases[] = {
        {"https://qun.qq.com/member.html#gid=123456", "123456"},
        {"https://qun.qq.com/member.html", "0"},
        {"https://qun.qq.com/member.html#gid=0012", "12"},
        {"https://qun.qq.com/member.html#gid=abc", "0"},
        {"https://qun.qq.com/member.html#gid=123&from=list", "123"},
        {"https://qun.qq.com/member.html#gid=12 34", "1234"},  // blanks are skipped
        {"https://qun.qq.com/member.html#gid=77#gid=88", "77"},
        {"https://qun.qq.com/member.html#gid=", "0"},
        {"https://qun.qq.com/member.html#gid=1.50x", "1.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(groupNumberFromAddress(c.url), c.number) << c.url;
    }
}

TEST(ReadGroupFields, CutsTheTitleAtItsParentheses) {
    const struct {
        std::optional<std::string> title;
        const char* number;
        const char* name;
    } cases[] = {
        {"测试群(123456)", "123456", "测试群"},
        // A name holding "(" loses its tail; the number is the one at the title's end.
        {"A(B)群(123456)", "123456", "A"},
        {"高三(2)班/家长:群(562310448)", "562310448", "高三"},
        {"A(B)群(x)", "B", "A"},       // no number at the end: the text after the first "("
        {"只有名字", "", "只有名字"},  // no "(": no number, the whole title as name
        {"名:字/<甲>?|*\\(42)", "42", "名字甲"},  // characters a file name cannot hold go
        {" 空格 (7 )", "7 ", " 空格 "},           // nothing is trimmed
        {"群(", "", "群"},
        {"", "", ""},
        {std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        const GroupFields fields = readGroupFields({c.title, std::nullopt});
        EXPECT_EQ(fields.number, c.number) << c.title.value_or("<none>");
        EXPECT_EQ(fields.name, c.name) << c.title.value_or("<none>");
    }
}

TEST(ReadGroupFields, TakesTheMemberCountBeforeTheSlash) {
    const struct {
        std::optional<std::string> memberTitle;
        const char* count;
    } cases[] = {
        {"群成员人数: 35/500", "35"}, {"群成员人数: 35", "35"},
        {"群成员人数:35/500", ""},  // the label must be followed by a space
        {"成员 35/500", ""},          {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readGroupFields({std::nullopt, c.memberTitle}).memberCount, c.count)
            << c.memberTitle.value_or("<none>");
    }
}

TEST(CleanGroupName, TheBoxKeepsQuestionMarksThePageReaderRemoves) {
    EXPECT_EQ(cleanGroupName("a?b/c\"d", NameCleaning::WithoutQuestionMark), "a?bc\"d");
    EXPECT_EQ(cleanGroupName("a?b/c\"d", NameCleaning::All), "abc\"d");
}

TEST(GroupNumber, OnlyAsciiDigitsMakeAGroupNumber) {
    const struct {
        const char* text;
        bool number;
    } cases[] = {
        {"123456", true}, {"0012", true},    {"", false},      {"../../x", false}, {"12.5", false},
        {"123 ", false},  {"１２３", false}, {"12/34", false}, {"12\\3", false},   {"-12", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isGroupNumber(c.text), c.number) << c.text;
    }
}
