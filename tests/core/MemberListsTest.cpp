#include "results/MemberLists.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr std::string_view kSuffix = "@qq.com";

MemberCells row(std::optional<std::string> nickname, std::optional<std::string> card,
                std::optional<std::string> number) {
    return {std::move(nickname), std::move(card), std::move(number)};
}

TEST(MemberListsCells, OnlySpacesAreTrimmedAndLineBreaksBecomeOneSpace) {
    const struct {
        std::string raw;
        std::string text;
    } cases[] = {
        {"  张三 ", "张三"},
        {"张 三", "张 三"},
        {"\t张三\t", "\t张三\t"},
        {"\xC2\xA0张三\xC2\xA0", "\xC2\xA0张三\xC2\xA0"},  // no-break spaces stay
        {"张\r\n三", "张 三"},
        {"张\r三", "张 三"},
        {"张\n三", "张 三"},
        {"张\r\n\r\n三", "张  三"},
        {"张\n\r三", "张  三"},
        {" 张三\r\n", "张三 "},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const MemberRows rows = {row(c.raw, c.raw, c.raw)};
        const ScanLists staged = buildScanLists(rows, ScanVariant::Staged, kSuffix);
        EXPECT_EQ(staged.nicknames, c.text + "\r\n") << c.raw;
        EXPECT_EQ(staged.cards, c.text + "\r\n") << c.raw;
        EXPECT_EQ(staged.emails, c.text + "@qq.com\r\n") << c.raw;
        EXPECT_EQ(staged.numbers, c.text + "\r\n") << c.raw;
        const ScanLists record = buildScanLists(rows, ScanVariant::Record, kSuffix);
        EXPECT_EQ(record.records, c.text + "," + c.text + "," + c.text + "。\r\n") << c.raw;
    }
}

TEST(MemberListsStaged, EachMemberIsOneLineOfEveryList) {
    const MemberRows rows = {
        row("张三", "小张", "10001"),       row("李,四。", "\"阿四\"", "10002"),
        row("王五", "", "10003"),           row("赵六", "六哥", ""),
        row("钱七", std::nullopt, "10005"), row(std::nullopt, "孙八", "10006"),
        row("无号", "无号", std::nullopt),  row("周\r\n九", "小\n周", "10008"),
    };
    const ScanLists lists = buildScanLists(rows, ScanVariant::Staged, kSuffix);
    EXPECT_EQ(lists.emails,
              "10001@qq.com\r\n10002@qq.com\r\n10003@qq.com\r\n@qq.com\r\n10005@qq.com\r\n"
              "10006@qq.com\r\n10008@qq.com\r\n");
    EXPECT_EQ(lists.numbers, "10001\r\n10002\r\n10003\r\n\r\n10005\r\n10006\r\n10008\r\n");
    EXPECT_EQ(lists.nicknames, "张三\r\n李,四。\r\n王五\r\n赵六\r\n钱七\r\n\r\n周 九\r\n");
    EXPECT_EQ(lists.cards, "小张\r\n\"阿四\"\r\n\r\n六哥\r\n\r\n孙八\r\n小 周\r\n");
    EXPECT_EQ(lists.records, "");
}

TEST(MemberListsRecord, RecordLinesJoinThePresentCellsWithCommas) {
    const struct {
        MemberCells cells;
        std::string line;
    } cases[] = {
        {row("张三", "小张", "10001"), "张三,小张,10001。"},
        {row(" 张三 ", "  ", " 10001 "), "张三,,10001。"},
        {row("张三", std::nullopt, "10001"), "张三,10001。"},
        {row(std::nullopt, "小张", "10001"), "小张,10001。"},
        {row(std::nullopt, std::nullopt, "10001"), "10001。"},
        {row("张三", "小张", ""), "张三,小张,。"},
        {row("李,四。", "\"阿四\"", "10002"), "李,四。,\"阿四\",10002。"},
        {row("表情😀", "한글", "10003"), "表情😀,한글,10003。"},
        {row("周\r\n九", "小\r周", "10004"), "周 九,小 周,10004。"},
    };
    for (const auto& c : cases) {
        const ScanLists lists = buildScanLists({c.cells}, ScanVariant::Record, kSuffix);
        EXPECT_EQ(lists.records, c.line + "\r\n") << c.line;
        EXPECT_EQ(lists.nicknames, "") << c.line;
        EXPECT_EQ(lists.cards, "") << c.line;
    }
}

TEST(MemberLists, RowWithoutNumberCellAddsNothingInEitherVariant) {
    const MemberRows rows = {
        row(std::nullopt, std::nullopt, std::nullopt),
        row("张三", "小张", "10001"),
        row("无号", "无号", std::nullopt),
        row("李四", "阿四", "10002"),
    };
    const ScanLists staged = buildScanLists(rows, ScanVariant::Staged, kSuffix);
    EXPECT_EQ(staged.emails, "10001@qq.com\r\n10002@qq.com\r\n");
    EXPECT_EQ(staged.nicknames, "张三\r\n李四\r\n");
    EXPECT_EQ(staged.cards, "小张\r\n阿四\r\n");
    const ScanLists record = buildScanLists(rows, ScanVariant::Record, kSuffix);
    EXPECT_EQ(record.emails, staged.emails);
    EXPECT_EQ(record.records, "张三,小张,10001。\r\n李四,阿四,10002。\r\n");
}

TEST(MemberLists, NumberListIsEmailListWithEverySuffixRemoved) {
    const MemberRows rows = {row("a", "b", "1@qq.com2"), row("c", "d", "@qq.com@qq.com")};
    const ScanLists lists = buildScanLists(rows, ScanVariant::Record, kSuffix);
    EXPECT_EQ(lists.emails, "1@qq.com2@qq.com\r\n@qq.com@qq.com@qq.com\r\n");
    EXPECT_EQ(lists.numbers, "12\r\n\r\n");
}

TEST(MemberLists, NoRowsGiveEmptyLists) {
    for (const ScanVariant variant : {ScanVariant::Staged, ScanVariant::Record}) {
        const ScanLists lists = buildScanLists({}, variant, kSuffix);
        EXPECT_EQ(lists.emails, "");
        EXPECT_EQ(lists.numbers, "");
        EXPECT_EQ(lists.nicknames, "");
        EXPECT_EQ(lists.cards, "");
        EXPECT_EQ(lists.records, "");
    }
}

TEST(MemberListsStaged, LineFormatsFollowWhichTextsAreEmpty) {
    const struct {
        std::string a, b, c;
        StagedLines lines;
    } cases[] = {
        {"张三",
         "小张",
         "10001",
         {"张三(小张)：10001", "张三(小张)\t10001", "张三(小张)\t10001@qq.com"}},
        {"张三", "", "10001", {"张三：10001", "张三\t10001", "张三\t10001@qq.com"}},
        {"", "小张", "10001", {"(小张)：10001", "(小张)\t10001", "(小张)\t10001@qq.com"}},
        {"", "", "10001", {"：10001", "\t10001", "\t10001@qq.com"}},
        {"张三", "小张", "", {"", "", ""}},
        {"", "", "", {"", "", ""}},
        {"李,四。",
         "\"阿四\"",
         "10002",
         {"李,四。(\"阿四\")：10002", "李,四。(\"阿四\")\t10002",
          "李,四。(\"阿四\")\t10002@qq.com"}},
        {"王\t五",
         "\t",
         "1\t0003",
         {"王\t五(\t)：1\t0003", "王 五( )\t1 0003", "王 五( )\t1 0003@qq.com"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(composeStagedLines(c.a, c.b, c.c, kSuffix), c.lines) << c.a << "|" << c.b;
    }
}

TEST(MemberListsRecordSheets, SheetsFromRowsKeepEveryMemberInItsThreeColumns) {
    const struct {
        MemberCells cells;
        std::string emailLine;
        std::string numberLine;
    } cases[] = {
        {row("张三", "小张", "10001"), "张三\t小张\t10001@qq.com", "张三\t小张\t10001"},
        {row("李,四。", "阿,四。", "10002"), "李,四。\t阿,四。\t10002@qq.com",
         "李,四。\t阿,四。\t10002"},
        {row("王\t五", "\t", " 10003 "), "王 五\t \t10003@qq.com", "王 五\t \t10003"},
        {row("赵六", std::nullopt, "10004"), "赵六\t\t10004@qq.com", "赵六\t\t10004"},
        {row(std::nullopt, "六哥", "10004"), "\t六哥\t10004@qq.com", "\t六哥\t10004"},
        {row("赵六", "六哥", ""), "赵六\t六哥\t'@qq.com", "赵六\t六哥\t"},
        {row("周\r\n九", "\"小周\"", "10005"), "周 九\t\"小周\"\t10005@qq.com",
         "周 九\t\"小周\"\t10005"},
    };
    for (const auto& c : cases) {
        const MemberRows rows = {c.cells, row("x", "y", std::nullopt)};
        EXPECT_EQ(emailSheetText(rows, kSuffix), c.emailLine + "\r\n\r\n") << c.emailLine;
        EXPECT_EQ(numberSheetText(rows), c.numberLine + "\r\n\r\n") << c.numberLine;
    }
    EXPECT_EQ(emailSheetText({}, kSuffix), "\r\n");
    EXPECT_EQ(numberSheetText({}), "\r\n");
}

// Members choose their own names, and spreadsheets run a cell that starts with one of "=+-@" as
// a formula when they open a tab-separated file.
TEST(MemberListsSheets, EveryCellThatASpreadsheetWouldRunStartsWithAQuote) {
    const struct {
        std::string text;
        std::string cell;
    } cases[] = {
        {"=1+1", "'=1+1"},
        {"@SUM(1,2)", "'@SUM(1,2)"},
        {"+1+1", "'+1+1"},
        {"-1+1", "'-1+1"},
        {"-", "'-"},
        {"=HYPERLINK(\"http://x\"&A1,\"点我\")", "'=HYPERLINK(\"http://x\"&A1,\"点我\")"},
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"=\t1", "'= 1"},
        // Only the first character counts, and only these four.
        {"张=1+1", "张=1+1"},
        {"'=1+1", "'=1+1"},
        {"\t=1+1", " =1+1"},
        {"＝1+1", "＝1+1"},
        {"#N/A", "#N/A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // In each of the three columns of the record sheets.
        const MemberRows rows = {row(c.text, "小张", "10001"), row("张三", c.text, "10002"),
                                 row("李四", "阿四", c.text)};
        EXPECT_EQ(numberSheetText(rows), c.cell + "\t小张\t10001\r\n张三\t" + c.cell +
                                             "\t10002\r\n李四\t阿四\t" + c.cell + "\r\n\r\n");
        EXPECT_EQ(emailSheetText(rows, kSuffix), c.cell + "\t小张\t10001@qq.com\r\n张三\t" +
                                                     c.cell + "\t10002@qq.com\r\n李四\t阿四\t" +
                                                     c.cell + "@qq.com\r\n\r\n");

        // In the staged sheets the names column starts with the second name.
        EXPECT_EQ(composeStagedLines(c.text, "小张", "10001", kSuffix),
                  (StagedLines{c.text + "(小张)：10001", c.cell + "(小张)\t10001",
                               c.cell + "(小张)\t10001@qq.com"}));
        std::string inBrackets = "(" + c.text + ")";
        std::replace(inBrackets.begin(), inBrackets.end(), '\t', ' ');
        EXPECT_EQ(composeStagedLines("", c.text, "10001", kSuffix),
                  (StagedLines{"(" + c.text + ")：10001", inBrackets + "\t10001",
                               inBrackets + "\t10001@qq.com"}));
        EXPECT_EQ(
            composeStagedLines("张三", "", c.text, kSuffix),
            (StagedLines{"张三：" + c.text, "张三\t" + c.cell, "张三\t" + c.cell + "@qq.com"}));
    }
}

TEST(MemberListsRecordSheets, OlderCardLinesAreSplitAtTheirFirstAndLastComma) {
    const struct {
        std::string cardLine;
        std::string emailLine;
        std::string numberLine;
    } cases[] = {
        {"张三,小张,10001。", "张三\t小张\t10001@qq.com", "张三\t小张\t10001"},
        {"张三,小,张,10001。", "张三\t小,张\t10001@qq.com", "张三\t小,张\t10001"},
        {"张三,小张。,10001。", "张三\t小张。\t10001@qq.com", "张三\t小张。\t10001"},
        {"张三,,10001。", "张三\t\t10001@qq.com", "张三\t\t10001"},
        {"张三,10001。", "张三\t\t10001@qq.com", "张三\t\t10001"},
        {"10001。", "\t\t10001@qq.com", "\t\t10001"},
        {"张三,小张,。", "张三\t小张\t'@qq.com", "张三\t小张\t"},
        {"张三,小张,10001", "张三\t小张\t10001@qq.com", "张三\t小张\t10001"},
        {"张三(小张)：10001", "\t\t张三(小张)：10001@qq.com", "\t\t张三(小张)：10001"},
        {"王\t五,小王,10002。", "王 五\t小王\t10002@qq.com", "王 五\t小王\t10002"},
        // A spreadsheet starts a row at a lone CR or LF too, so what follows one is a cell's start.
        {"张三,=1+1,10001。", "张三\t'=1+1\t10001@qq.com", "张三\t'=1+1\t10001"},
        {"张三,小张\n=1+1,10001。", "张三\t小张\n'=1+1\t10001@qq.com", "张三\t小张\n'=1+1\t10001"},
        {"张三,小张\r@x,10001\n。", "张三\t小张\r'@x\t10001\n'@qq.com", "张三\t小张\r'@x\t10001\n"},
        {" =1+1,小张,10001。", " =1+1\t小张\t10001@qq.com", " =1+1\t小张\t10001"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(emailSheetTextFromCard(c.cardLine, kSuffix), c.emailLine) << c.cardLine;
        EXPECT_EQ(numberSheetTextFromCard(c.cardLine), c.numberLine) << c.cardLine;
    }
}

TEST(MemberListsRecordSheets, OrdinaryCardTextConvertsLineForLine) {
    const std::string card = "张三,小张,10001。\r\n李四,,10002。\r\n\r\n赵六,六哥,。\r\n\r\n";
    EXPECT_EQ(emailSheetTextFromCard(card, kSuffix),
              "张三\t小张\t10001@qq.com\r\n李四\t\t10002@qq.com\r\n\r\n"
              "赵六\t六哥\t'@qq.com\r\n\r\n");
    EXPECT_EQ(numberSheetTextFromCard(card),
              "张三\t小张\t10001\r\n李四\t\t10002\r\n\r\n赵六\t六哥\t\r\n\r\n");
    // Only CR LF ends a card line; a lone CR or LF stays inside its line.
    EXPECT_EQ(numberSheetTextFromCard("a,b,1。\nc,d,2。\r\n"), "a\tb,1。\nc,d\t2\r\n");
}

TEST(MemberListsRecordSheets, RowsAndTheirCardFileGiveTheSameSheetsWhenNamesHoldNoSeparator) {
    const MemberRows rows = {
        row("张三", "小张", "10001"),
        row(" 李四 ", "", "10002"),
        row("赵六", "六哥", ""),
        row("无号", "无号", std::nullopt),
        row("钱七", std::nullopt, "10005"),
    };
    // The card file holds the records and the empty line its write adds.
    const std::string card = buildScanLists(rows, ScanVariant::Record, kSuffix).records + "\r\n";
    EXPECT_EQ(emailSheetText(rows, kSuffix), emailSheetTextFromCard(card, kSuffix));
    EXPECT_EQ(numberSheetText(rows), numberSheetTextFromCard(card));
}

}  // namespace
