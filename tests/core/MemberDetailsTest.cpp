#include "results/MemberDetails.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;
using Precision = DetailDate::Precision;

MemberTable tableOf(Strings headings, std::vector<Strings> rows) {
    MemberTable table{std::move(headings), {}};
    for (Strings& row : rows) {
        table.rows.push_back(MemberCells::fromCells(std::move(row)));
    }
    return table;
}

DetailCell text(std::string t) {
    return {std::move(t), std::nullopt};
}

DetailCell date(std::string t, DetailDate d) {
    return {std::move(t), d};
}

}  // namespace

TEST(MemberDetails, OneRecordPerMemberFromTheTableData) {
    const struct {
        const char* what;
        MemberTable table;
        Strings headings;
        std::vector<std::vector<DetailCell>> members;
    } cases[] = {
        {"a missing cell is empty, and so is a heading the heading row lacks",
         tableOf({"序号", "昵称"}, {{"1", "甲", "10001"}, {"2"}}),
         {"序号", "昵称", ""},
         {{text("1"), text("甲"), text("10001")}, {text("2"), text(""), text("")}}},
        {"an empty heading cell keeps its column",
         tableOf({"", " 昵称 ", "QQ号"}, {{"", "甲", "10001"}}),
         {"", "昵称", "QQ号"},
         {{text(""), text("甲"), text("10001")}}},
        {"dates with and without a time",
         tableOf({"入群时间", "最后发言", "时分"},
                 {{"2021-03-04", " 2022-05-06 10:20:30 ", "2020-02-29 23:59"}}),
         {"入群时间", "最后发言", "时分"},
         {{date("2021-03-04", {2021, 3, 4, 0, 0, 0, Precision::Day}),
           date("2022-05-06 10:20:30", {2022, 5, 6, 10, 20, 30, Precision::Second}),
           date("2020-02-29 23:59", {2020, 2, 29, 23, 59, 0, Precision::Minute})}}},
        {"the member page's own date texts: slashes are dates, an old join and no message stay "
         "text",
         tableOf({"入群时间", "最后发言"}, {{"2019/07/08", "2023/02/30"}, {"2012年5月以前", "-"}}),
         {"入群时间", "最后发言"},
         {{date("2019/07/08", {2019, 7, 8, 0, 0, 0, Precision::Day}), text("2023/02/30")},
          {text("2012年5月以前"), text("-")}}},
        {"a number with spaces around it is its digits, as text",
         tableOf({"QQ号", "等级"}, {{"  10002 ", "007"}}),
         {"QQ号", "等级"},
         {{text("10002"), text("007")}}},
        {"characters GBK cannot hold stay as they are",
         tableOf({"昵称", "群名片"}, {{"Zoë 😀", "사용자 ✓"}}),
         {"昵称", "群名片"},
         {{text("Zoë 😀"), text("사용자 ✓")}}},
        {"only spaces are trimmed: tabs, line breaks, no-break and inner spaces stay",
         tableOf({"昵称"}, {{" \t张  三\u00A0 "}, {"a\r\nb "}}),
         {"昵称"},
         {{text("\t张  三\u00A0")}, {text("a\r\nb")}}},
        {"no table at all", tableOf({}, {}), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MemberDetails details = buildMemberDetails(c.table);
        EXPECT_EQ(details.headings, c.headings);
        EXPECT_EQ(details.members, c.members);
    }
}

TEST(MemberDetails, OnlyRealDatesFromNineteenHundredOnAreDates) {
    const struct {
        const char* text;
        bool isDate;
    } cases[] = {
        {"2021-03-04", true},
        {"2000-02-29 00:00:00", true},
        {"1900-01-01", true},
        {"1899-12-31", false},
        {"2021-02-29", false},
        {"1900-02-29", false},
        {"2021-04-31", false},
        {"2021-13-01", false},
        {"2021-00-10", false},
        {"2021-3-4", false},
        {"2021/03/04", true},
        {"2012/05/31 08:09", true},
        {"2024/02/29", true},
        {"2023/02/30", false},
        {"2023/04/31", false},
        {"2021/3/4", false},
        {"2021/03-04", false},
        {"2021-03/04", false},
        {"2021.03.04", false},
        {"2012年5月以前", false},
        {"-", false},
        {"2021-03-04T10:20:30", false},
        {"2021-03-04 24:00", false},
        {"2021-03-04 10:60:00", false},
        {"2021-03-04 10:20:60", false},
        {"2021-03-04 10:20:3", false},
        {"2021-03-04 ", false},
        {"2021-03-0a", false},
        {"10001", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDetailDate(c.text).has_value(), c.isDate) << c.text;
    }
}

TEST(MemberDetails, ColumnsFitTheirWidestTextWithinTheBounds) {
    MemberTable table = tableOf({"QQ号", "昵称", "", "备注"}, {{"10001", "张三丰", "", "短"}});
    table.rows.push_back(
        MemberCells::fromCells({"1", "第一行\n很长很长很长的第二行", "", std::string(200, 'x')}));
    const std::vector<double> widths = detailColumnWidths(buildMemberDetails(table));

    ASSERT_EQ(widths.size(), 4u);
    EXPECT_EQ(widths[0], 7);   // "QQ号" is 4 wide, with 2 for the filter button and 1 to spare
    EXPECT_EQ(widths[1], 21);  // the longer line of the two, ten wide characters
    EXPECT_EQ(widths[2], kMinDetailColumnWidth);
    EXPECT_EQ(widths[3], kMaxDetailColumnWidth);
}

TEST(MemberDetails, ATextLongerThanACellHoldsIsCutBetweenCharacters) {
    std::string longName;
    for (std::size_t i = 0; i < kMaxDetailCharacters + 10; ++i) {
        longName += "张";
    }
    const MemberDetails details = buildMemberDetails(tableOf({"昵称"}, {{longName}}));
    EXPECT_EQ(details.members[0][0].text, longName.substr(0, 3 * kMaxDetailCharacters));
}
