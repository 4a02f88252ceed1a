#include "history/MembershipChanges.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/LocalMoment.h"
#include "page/TableSnapshot.h"

namespace {

using Kind = MemberChange::Kind;
using Strings = std::vector<std::string>;

SnapshotMember member(std::string number, std::string nick, std::string card = "",
                      std::string joined = "", std::string lastSpoke = "") {
    return {std::move(number),
            std::move(nick),
            std::move(card),
            std::move(joined),
            std::move(lastSpoke),
            "",
            ""};
}

// A change as "kind number card←oldCard nick←oldNick", short enough to compare in a table.
std::string describe(const MemberChange& change) {
    const std::string kind = change.kind == Kind::Joined    ? "joined"
                             : change.kind == Kind::Left    ? "left"
                             : change.kind == Kind::Renamed ? "renamed"
                                                            : "role";
    const SnapshotMember& m = change.kind == Kind::Left ? change.before : change.after;
    std::string text = kind + " " + m.number + " " + m.card + "/" + m.nick;
    if (change.kind == Kind::Renamed) {
        text += " was " + change.before.card + "/" + change.before.nick;
    }
    return text;
}

Strings describeAll(const std::vector<MemberChange>& changes) {
    Strings texts;
    for (const MemberChange& change : changes) {
        texts.push_back(describe(change));
    }
    return texts;
}

}  // namespace

TEST(MembershipChanges, DecidedByTheMembersNumber) {
    const SnapshotMember zhang = member("10001", "张三", "三哥", "2020/01/02", "2024/03/04");
    const SnapshotMember li = member("10002", "李四", "", "2021/05/06", "-");
    const SnapshotMember wang = member("10003", "王五", "五哥");
    const struct {
        const char* what;
        MemberSnapshot earlier;
        MemberSnapshot later;
        Strings changes;
    } cases[] = {
        {"nothing changed", {zhang, li}, {zhang, li}, {}},
        {"the same members in another order", {zhang, li}, {li, zhang}, {}},
        {"one joined", {zhang}, {zhang, wang}, {"joined 10003 五哥/王五"}},
        {"one left, with the card and nick the earlier run saw",
         {zhang, li, wang},
         {zhang, wang},
         {"left 10002 /李四"}},
        {"a card changed",
         {zhang},
         {member("10001", "张三", "老张")},
         {"renamed 10001 老张/张三 was 三哥/张三"}},
        {"a nick changed", {li}, {member("10002", "李小四")}, {"renamed 10002 /李小四 was /李四"}},
        {"a card set where there was none",
         {li},
         {member("10002", "李四", "四")},
         {"renamed 10002 四/李四 was /李四"}},
        {"a new last message or join date alone is no change",
         {zhang},
         {member("10001", "张三", "三哥", "2024/06/01", "2024/06/02")},
         {}},
        {"a number that changes is one who left and one who joined",
         {member("10001", "张三")},
         {member("10009", "张三")},
         {"joined 10009 /张三", "left 10001 /张三"}},
        {"joins in the later run's order, then leaves in the earlier's, then renames",
         {zhang, li, member("20001", "甲"), member("20002", "乙")},
         {member("30002", "丁"), member("10001", "张三", "老张"), member("30001", "丙"), li},
         {"joined 30002 /丁", "joined 30001 /丙", "left 20001 /甲", "left 20002 /乙",
          "renamed 10001 老张/张三 was 三哥/张三"}},
        {"a number seen twice in a run: its first row counts",
         {zhang},
         {member("10001", "张三", "三哥"), member("10001", "张三", "另一个名片")},
         {}},
        {"a number seen twice in the earlier run: its first row counts",
         {member("10001", "张三", "旧"), member("10001", "张三", "三哥")},
         {zhang},
         {"renamed 10001 三哥/张三 was 旧/张三"}},
        {"a twice-seen number that joined is one joining",
         {},
         {wang, wang},
         {"joined 10003 五哥/王五"}},
        {"a row without a number is nobody", {member("", "无号")}, {member("", "也无号")}, {}},
        {"everyone left", {zhang, li}, {}, {"left 10001 三哥/张三", "left 10002 /李四"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describeAll(membershipChanges(c.earlier, c.later)), c.changes);
    }
}

// A role changes only from one known role to another: a run that did not know the role, read
// from the table alone or kept before roles were read, changes nothing.
TEST(MembershipChanges, AChangeOfRoleBetweenTwoKnownRoles) {
    const auto as = [](std::string role, std::string card = "") {
        SnapshotMember m = member("10001", "张三", std::move(card));
        m.role = std::move(role);
        return m;
    };
    const struct {
        const char* what;
        SnapshotMember earlier;
        SnapshotMember later;
        Strings texts;
    } cases[] = {
        {"made an admin", as("成员"), as("管理员"), {"成为管理员"}},
        {"an admin no longer", as("管理员"), as("成员"), {"不再是管理员"}},
        {"made the owner", as("成员"), as("群主"), {"成为群主"}},
        {"an admin made the owner", as("管理员"), as("群主"), {"成为群主"}},
        {"the owner no longer", as("群主"), as("成员"), {"不再是群主"}},
        {"the owner made an admin", as("群主"), as("管理员"), {"不再是群主"}},
        {"the same role", as("管理员"), as("管理员"), {}},
        {"an earlier run that did not know the role", as(""), as("管理员"), {}},
        {"a later run that did not know the role", as("管理员"), as(""), {}},
        {"renamed and made an admin: two changes",
         as("成员"),
         as("管理员", "老张"),
         {"改名", "成为管理员"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MemberChange> changes = membershipChanges({c.earlier}, {c.later});
        Strings texts;
        for (const MemberChange& change : changes) {
            texts.push_back(changeText(change));
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(countChanges(changes).roles,
                  std::count_if(changes.begin(), changes.end(), [](const MemberChange& change) {
                      return change.kind == Kind::RoleChanged;
                  }));
    }
    // The role changes come last, and their row names what became of the member.
    const std::vector<MemberChange> changes =
        membershipChanges({as("成员"), member("2", "李四")}, {as("管理员"), member("3", "王五")});
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[2].kind, Kind::RoleChanged);
    EXPECT_EQ(changeCells(changes[2]),
              (Strings{"成为管理员", "10001", "", "张三", "", "", "", ""}));
    EXPECT_EQ(changeKindText(Kind::RoleChanged), "身份改变");
}

TEST(MembershipChanges, AMemberWhoLeftAndCameBackLeavesThenJoinsAndIsNoChangeAcrossBoth) {
    const SnapshotMember zhang = member("10001", "张三", "三哥");
    const SnapshotMember li = member("10002", "李四");
    const MemberSnapshot runs[] = {{zhang, li}, {li}, {li, zhang}};
    EXPECT_EQ(describeAll(membershipChanges(runs[0], runs[1])), Strings{"left 10001 三哥/张三"});
    EXPECT_EQ(describeAll(membershipChanges(runs[1], runs[2])), Strings{"joined 10001 三哥/张三"});
    EXPECT_EQ(describeAll(membershipChanges(runs[0], runs[2])), Strings{});
}

TEST(MembershipChanges, CountsAndTheReportLine) {
    const std::vector<MemberChange> changes =
        membershipChanges({member("1", "a"), member("2", "b"), member("3", "c")},
                          {member("2", "b2"), member("4", "d"), member("5", "e")});
    const ChangeCounts counts = countChanges(changes);
    EXPECT_EQ(counts, (ChangeCounts{2, 2, 1}));
    EXPECT_EQ(changeReportLine("2024-05-01 09:05:59", counts),
              "与上次（2024-05-01 09:05）相比：新加入2人，退出2人，群名片或昵称改变1人。");
    EXPECT_EQ(changeReportLine("2024-12-31 23:59:00", {}),
              "与上次（2024-12-31 23:59）相比：新加入0人，退出0人，群名片或昵称改变0人。");
    // Changes of the owner or the admins are named only where there were some.
    EXPECT_EQ(changeReportLine("2024-12-31 23:59:00", {1, 0, 2, 3}),
              "与上次（2024-12-31 23:59）相比：新加入1人，退出0人，群名片或昵称改变2人，管理员变动"
              "3人。");
}

TEST(MembershipChanges, CellsOfEachKindOfChange) {
    const SnapshotMember before = member("10001", "张三", "三哥", "2020/01/02", "2024/03/04");
    const SnapshotMember after = member("10001", "张三丰", "老张", "2020/01/02", "2024/05/06");
    EXPECT_EQ(changeHeadings(), (Strings{"变动", "QQ号", "群名片", "昵称", "入群时间", "最后发言",
                                         "原群名片", "原昵称"}));
    EXPECT_EQ(changeCells({Kind::Joined, {}, after}),
              (Strings{"新加入", "10001", "老张", "张三丰", "2020/01/02", "2024/05/06", "", ""}));
    EXPECT_EQ(changeCells({Kind::Left, before, {}}),
              (Strings{"退出", "10001", "三哥", "张三", "2020/01/02", "2024/03/04", "", ""}));
    EXPECT_EQ(
        changeCells({Kind::Renamed, before, after}),
        (Strings{"改名", "10001", "老张", "张三丰", "2020/01/02", "2024/05/06", "三哥", "张三"}));
}

TEST(MembershipChanges, ActivityPutsTheNeverSpokenFirstThenTheLongestSilent) {
    const DetailDate runDay{2024, 3, 1, 10, 0, 0, DetailDate::Precision::Second};
    const MemberSnapshot members = {
        member("1", "近", "", "2024/02/29", "2024/03/01 09:00"),
        member("2", "从不", "", "2012年5月以前", "-"),
        member("3", "远", "", "2023/03/01", "2023/03/01"),
        member("4", "中", "", "2024/01/01", "2024/02/01"),
        member("5", "也从不", "", "2024/02/28", ""),
        member("6", "同中", "", "2024/01/01", "2024/02/01"),
    };
    const std::vector<MemberActivity> rows = memberActivity(members, runDay);
    Strings order;
    std::vector<std::optional<int>> spoke, joined;
    for (const MemberActivity& row : rows) {
        order.push_back(row.member.nick);
        spoke.push_back(row.daysSinceSpoke);
        joined.push_back(row.daysSinceJoined);
    }
    // Members alike keep their page order.
    EXPECT_EQ(order, (Strings{"从不", "也从不", "远", "中", "同中", "近"}));
    // 2024 is a leap year: 2023-03-01 to 2024-03-01 is 366 days.
    EXPECT_EQ(spoke, (std::vector<std::optional<int>>{std::nullopt, std::nullopt, 366, 29, 29, 0}));
    EXPECT_EQ(joined, (std::vector<std::optional<int>>{std::nullopt, 2, 366, 60, 60, 1}));
}

// With the service's answers the days count from their times, read in local time, and a member
// the answers did not state has no times at all rather than the page's dates.
TEST(MembershipChanges, ActivityByTheAnswersCountsFromTheirTimes) {
    const DetailDate runDay{2024, 3, 1, 10, 0, 0, DetailDate::Precision::Second};
    const MemberSnapshot members = {
        member("1", "晚", "", "2024/02/01", "2024/02/28"),
        member("2", "早", "", "2024/02/01", "2024/02/28"),
        member("3", "未说明", "", "2024/02/01", "2024/01/01"),
        member("4", "从不", "", "2012年5月以前", "-"),
    };
    std::vector<MemberFacts> facts(3);
    facts[0].number = "1";
    facts[0].joinTime = localMoment(2024, 2, 1, 23, 59, 59);
    facts[0].lastSpeakTime = localMoment(2024, 2, 28, 23, 0, 0);
    facts[1].number = "2";
    facts[1].joinTime = localMoment(2024, 2, 1, 0, 0, 0);
    facts[1].lastSpeakTime = localMoment(2024, 2, 28, 7, 0, 0);
    facts[2].number = "4";
    const std::vector<MemberActivity> rows = memberActivity(members, runDay, &facts);
    Strings order;
    std::vector<std::optional<int>> spoke, joined;
    for (const MemberActivity& row : rows) {
        order.push_back(row.member.nick);
        spoke.push_back(row.daysSinceSpoke);
        joined.push_back(row.daysSinceJoined);
    }
    EXPECT_EQ(order, (Strings{"未说明", "从不", "早", "晚"}));
    EXPECT_EQ(spoke, (std::vector<std::optional<int>>{std::nullopt, std::nullopt, 2, 2}));
    EXPECT_EQ(joined, (std::vector<std::optional<int>>{std::nullopt, std::nullopt, 29, 29}));
    EXPECT_EQ(rows[3].spokeAt.text, "2024-02-28 23:00:00");
    EXPECT_EQ(rows[3].joinedAt.text, "2024-02-01 23:59:59");
    EXPECT_EQ(rows[1].spokeAt, DetailCell{});
    EXPECT_EQ(rows[1].joinedAt, DetailCell{});
}

TEST(MembershipChanges, DaysBetweenDatesAcrossMonthsYearsAndLeapDays) {
    const struct {
        DetailDate from, to;
        int days;
    } cases[] = {
        {{2024, 3, 1}, {2024, 3, 1}, 0},   {{2024, 2, 28}, {2024, 3, 1}, 2},
        {{2023, 2, 28}, {2023, 3, 1}, 1},  {{1900, 3, 1}, {2000, 3, 1}, 36525},
        {{2023, 12, 31}, {2024, 1, 1}, 1}, {{2024, 1, 2}, {2024, 1, 1}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(daysBetween(c.from, c.to), c.days)
            << c.from.year << "-" << c.from.month << "-" << c.from.day;
    }
}

TEST(MembershipChanges, WorkbookNameOfTwoRuns) {
    EXPECT_EQ(membershipChangesFileName("读书会", "318420917", "2024-05-01 09:05:00",
                                        "2024-06-02 18:30:59"),
              "成员变动 读书会(318420917) 2024-05-01 0905 至 2024-06-02 1830.xlsx");
    // Characters that no file name may hold on one system or another go.
    EXPECT_EQ(membershipChangesFileName("高三(2)班/家长:群?\"*<>|\\\t", "562310448",
                                        "2024-05-01 09:05:00", "2024-05-01 09:06:00"),
              "成员变动 高三(2)班家长群(562310448) 2024-05-01 0905 至 2024-05-01 0906.xlsx");
}

TEST(MemberSnapshot, TakesEachValueFromTheColumnItsHeadingNames) {
    const std::string nbsp = "\u00A0";
    const struct {
        const char* what;
        MemberTable table;
        MemberSnapshot members;
    } cases[] = {
        {"the member page with levels",
         {{"", "", "成员", "群名片", "QQ号", "性别", "Q龄", "入群时间", "等级(积分)", "最后发言",
           ""},
          {MemberCells::fromCells({"", "1", " 张三 ", "三哥", "10001", "男", "3年", "2020/01/02",
                                   "活跃(130)", "2024/03/04", ""})}},
         {{"10001", "张三", "三哥", "2020/01/02", "2024/03/04", "活跃(130)", ""}}},
        {"a tag column moves the number; no level column",
         {{"", "", "成员", "群名片", "标签", "QQ号", "性别", "Q龄", "入群时间", "最后发言", ""},
          {MemberCells::fromCells({"", "1", "李四", "", "学生", nbsp + "10002" + nbsp, "女", "1年",
                                   "2012年5月以前", "-", ""})}},
         {{"10002", "李四", "", "2012年5月以前", "-", "", ""}}},
        {"rows without a number cell, or with an empty one, are left out; a repeated number "
         "keeps its first row",
         {{"", "", "成员", "群名片", "QQ号"},
          {MemberCells::fromCells({"", "1", "甲", "", "1"}),
           MemberCells::fromCells({"", "2", "乙", ""}),
           MemberCells::fromCells({"", "3", "丙", "", " "}),
           MemberCells::fromCells({"", "4", "甲二", "", "1"})}},
         {{"1", "甲", "", "", "", "", ""}}},
        {"rows given by their names and number alone",
         {{}, {MemberCells{"王五", "五哥", "10003"}}},
         {{"10003", "王五", "五哥", "", "", "", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(memberSnapshot(c.table), c.members);
    }
}
