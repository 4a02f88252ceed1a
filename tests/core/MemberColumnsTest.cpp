#include "page/MemberColumns.h"

#include <gtest/gtest.h>

TEST(MemberColumns, FoundByTheHeadingRowsTexts) {
    const std::string nbsp = "\u00A0";
    const struct {
        const char* what;
        std::vector<std::string> headings;
        MemberColumns columns;
    } cases[] = {
        {"the member page", {"", "", "成员", "群名片", "QQ号", "性别", "Q龄"}, {2, 3, 4}},
        {"a tag column before the number",
         {"", "", "成员", "群名片", "标签", "QQ号", "性别"},
         {2, 3, 5}},
        {"reordered", {"QQ号", "群名片", "成员"}, {2, 1, 0}},
        {"blanks around the texts", {" ", "", "\n成员 ", nbsp + "群名片", " QQ号\t"}, {2, 3, 4}},
        {"a heading with more text", {"", "", "成员", "群名片", "QQ号 ▼"}, {2, 3, 4}},
        {"no heading row", {}, {2, 3, 4}},
        {"only the number found", {"a", "b", "c", "d", "e", "f", "QQ号"}, {2, 3, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MemberColumns found = findMemberColumns(c.headings);
        EXPECT_EQ(found.nickname, c.columns.nickname);
        EXPECT_EQ(found.card, c.columns.card);
        EXPECT_EQ(found.number, c.columns.number);
    }
}

TEST(MemberColumns, RowsTakeTheirNamesAndNumberFromTheFoundColumns) {
    MemberTable table{{"", "", "成员", "群名片", "标签", "QQ号"},
                      {MemberCells::fromCells({"", "1", "张三", "三哥", "学生", "10001"}),
                       MemberCells::fromCells({"", "2", "李四", "", "老师"})}};
    placeByColumns(table);
    EXPECT_EQ(table.rows[0].nickname, "张三");
    EXPECT_EQ(table.rows[0].card, "三哥");
    EXPECT_EQ(table.rows[0].number, "10001");
    EXPECT_EQ(table.rows[0].cells.size(), 6u);
    // A row without a cell in the number column is no member row.
    EXPECT_EQ(table.rows[1].number, std::nullopt);
}
