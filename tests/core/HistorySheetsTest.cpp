// The sheets the membership history adds: "成员变动" and "活跃度" in the details workbook, the
// changes workbook of the history window, and "共同成员" in the batch summary.
#include <gtest/gtest.h>

#include "ErrorOf.h"
#include "LocalMoment.h"
#include "TempFolder.h"
#include "WorkbookSheets.h"
#include "history/HistorySheets.h"
#include "results/BatchSummary.h"
#include "results/DetailsWorkbook.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Serial day numbers of the workbook's date system.
constexpr double k2020January2 = 43832;
constexpr double k2024March4 = 45355;

SnapshotMember member(std::string number, std::string nick, std::string card, std::string joined,
                      std::string lastSpoke, std::string level = "") {
    return {std::move(number),
            std::move(nick),
            std::move(card),
            std::move(joined),
            std::move(lastSpoke),
            std::move(level),
            ""};
}

MemberDetails pageOf(const MemberSnapshot& members) {
    MemberTable table{{"", "", "成员", "群名片", "QQ号", "入群时间", "最后发言"}, {}};
    for (const SnapshotMember& m : members) {
        table.rows.push_back(
            MemberCells::fromCells({"", "", m.nick, m.card, m.number, m.joined, m.lastSpoke}));
    }
    return buildMemberDetails(table);
}

const MemberSnapshot kEarlier = {
    member("10001", "张三", "三哥", "2020/01/02", "2024/03/04"),
    member("10002", "李四", "", "2021/05/06", "-"),
};
const MemberSnapshot kLater = {
    member("10001", "张三", "老张", "2020/01/02", "2024/03/04", "活跃(130)"),
    member("10003", "=王五", "", "2024/03/01", "2024/03/03 10:00"),
};
const DetailDate kRunDay{2024, 3, 4, 12, 0, 0, DetailDate::Precision::Second};

}  // namespace

TEST(HistorySheets, DetailsWorkbookKeepsItsFirstSheetAndAddsChangesAndActivity) {
    TempFolder folder;
    const fs::path plain = folder.path() / "plain.xlsx";
    const fs::path withHistory = folder.path() / "history.xlsx";
    const MemberDetails details = pageOf(kLater);
    ASSERT_EQ(textOf(writeDetailsWorkbook(plain, details)), "");
    ASSERT_EQ(textOf(writeDetailsWorkbook(
                  withHistory, details,
                  MembershipSheets{membershipChanges(kEarlier, kLater), kLater, kRunDay})),
              "");

    EXPECT_EQ(sheetNames(plain), Strings{"成员详情"});
    EXPECT_EQ(sheetNames(withHistory), (Strings{"成员详情", "成员变动", "活跃度"}));
    const auto firstPlain = sheetXml(plain, 1);
    ASSERT_TRUE(firstPlain);
    EXPECT_EQ(sheetXml(withHistory, 1), firstPlain);

    const auto changes = readSheet(withHistory, 2);
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->texts(0, 8), changeHeadings());
    ASSERT_EQ(changes->rows.size(), 4u);
    // Joined, left, renamed; the dates as date cells, the number and names as text.
    EXPECT_EQ(changes->texts(1, 4), (Strings{"新加入", "10003", "", "=王五"}));
    EXPECT_EQ(changes->texts(2, 4), (Strings{"退出", "10002", "", "李四"}));
    EXPECT_EQ(changes->at(2, 5).text, "-");
    EXPECT_EQ(changes->texts(3, 8),
              (Strings{"改名", "10001", "老张", "张三", std::to_string(long(k2020January2)),
                       std::to_string(long(k2024March4)), "三哥", "张三"}));
    EXPECT_FALSE(changes->at(3, 4).isText);
    EXPECT_EQ(changes->frozenTopLeft, "A2");
    EXPECT_EQ(changes->autoFilter, "A1:H4");

    const auto activity = readSheet(withHistory, 3);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->texts(0, 8), activityHeadings());
    ASSERT_EQ(activity->rows.size(), 3u);
    // The longest silent first, the days as numbers for the user's own filter.
    EXPECT_EQ(activity->at(1, 0).text, "10003");
    EXPECT_EQ(activity->at(1, 4).number, 1);
    EXPECT_FALSE(activity->at(1, 4).isText);
    EXPECT_EQ(activity->at(1, 6).number, 3);
    EXPECT_EQ(activity->at(2, 0).text, "10001");
    EXPECT_EQ(activity->at(2, 4).number, 0);
    EXPECT_FALSE(activity->at(2, 4).isText);
    EXPECT_EQ(activity->at(2, 6).number, 1523);
    EXPECT_EQ(activity->at(2, 7).text, "活跃(130)");
    EXPECT_EQ(activity->autoFilter, "A1:H3");
    EXPECT_EQ(activity->frozenTopLeft, "A2");
}

// Where the service's answers were heard, "活跃度" shows each member's role and goes by the
// answers' times to the second: of two members silent since the same day, the earlier message
// first; a member who never spoke or joined before May 2012 has empty cells, not 1970.
TEST(HistorySheets, ActivityByTheAnswersShowsRolesAndExactTimes) {
    TempFolder folder;
    const fs::path path = folder.path() / "exact.xlsx";
    MemberSnapshot members = {
        member("1", "早上", "", "2020/01/02", "2024/03/03", "冒泡(5)"),
        member("2", "晚上", "", "2020/01/02", "2024/03/03"),
        member("3", "从不", "", "2012年5月以前", "-"),
    };
    members[0].role = "成员";
    members[1].role = "管理员";
    members[2].role = "群主";
    const auto facts = [](std::string number, std::int64_t joined, std::int64_t spoke) {
        MemberFacts f;
        f.number = std::move(number);
        f.joinTime = joined;
        f.lastSpeakTime = spoke;
        return f;
    };
    const std::vector<MemberFacts> stated = {
        facts("2", localMoment(2020, 1, 2, 9, 0, 0), localMoment(2024, 3, 3, 18, 30, 0)),
        facts("1", localMoment(2020, 1, 2, 8, 0, 0), localMoment(2024, 3, 3, 6, 0, 0)),
        facts("3", 0, 0),
    };
    ASSERT_EQ(textOf(writeDetailsWorkbook(
                  path, pageOf(members), MembershipSheets{std::nullopt, members, kRunDay, stated})),
              "");
    const auto activity = readSheet(path, 2);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->texts(0, 9), activityHeadings(true));
    EXPECT_EQ(activityHeadings(true),
              (Strings{"QQ号", "群名片", "昵称", "身份", "最后发言", "未发言天数", "入群时间",
                       "入群天数", "等级(积分)"}));
    ASSERT_EQ(activity->rows.size(), 4u);
    EXPECT_EQ(activity->texts(1, 9), (Strings{"3", "", "从不", "群主", "", "", "", "", ""}));
    EXPECT_FALSE(activity->at(1, 4).present);
    EXPECT_FALSE(activity->at(1, 6).present);
    EXPECT_EQ(activity->texts(2, 4), (Strings{"1", "", "早上", "成员"}));
    EXPECT_DOUBLE_EQ(activity->at(2, 4).number, 45354 + 6.0 / 24);
    EXPECT_FALSE(activity->at(2, 4).isText);
    EXPECT_EQ(activity->at(2, 5).number, 1);
    EXPECT_DOUBLE_EQ(activity->at(2, 6).number, k2020January2 + 8.0 / 24);
    EXPECT_EQ(activity->at(2, 7).number, 1523);
    EXPECT_EQ(activity->at(2, 8).text, "冒泡(5)");
    EXPECT_EQ(activity->texts(3, 4), (Strings{"2", "", "晚上", "管理员"}));
    EXPECT_DOUBLE_EQ(activity->at(3, 4).number, 45354 + 18.5 / 24);
    EXPECT_EQ(activity->autoFilter, "A1:I4");
}

TEST(HistorySheets, AGroupsFirstRunHasNoChangesSheetAndNeverSpokenComeFirst) {
    TempFolder folder;
    const fs::path path = folder.path() / "first.xlsx";
    ASSERT_EQ(textOf(writeDetailsWorkbook(path, pageOf(kEarlier),
                                          MembershipSheets{std::nullopt, kEarlier, kRunDay})),
              "");
    EXPECT_EQ(sheetNames(path), (Strings{"成员详情", "活跃度"}));
    const auto activity = readSheet(path, 2);
    ASSERT_TRUE(activity);
    // "-" is no date: no days, and first.
    EXPECT_EQ(activity->texts(1, 4), (Strings{"10002", "", "李四", "-"}));
    EXPECT_FALSE(activity->at(1, 4).present);
    EXPECT_EQ(activity->at(2, 0).text, "10001");
}

TEST(HistorySheets, AnEmptyChangeListStillGivesTheChangesSheetItsHeadings) {
    TempFolder folder;
    const fs::path path = folder.path() / "成员变动 群(1) 2024-01-01 0000 至 2024-01-02 0000.xlsx";
    ASSERT_EQ(textOf(writeChangesWorkbook(path, {})), "");
    EXPECT_EQ(sheetNames(path), Strings{"成员变动"});
    const auto sheet = readSheet(path, 1);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->rows.size(), 1u);
    EXPECT_EQ(sheet->autoFilter, "A1:H1");
}

TEST(HistorySheets, ChangesWorkbookThatCannotBeWrittenSaysWhy) {
    TempFolder folder;
    EXPECT_EQ(textOf(writeChangesWorkbook(folder.path() / "missing" / "x.xlsx",
                                          membershipChanges(kEarlier, kLater))),
              "文件夹“missing”不存在");
}

TEST(CommonMembers, MembersInTwoOrMoreGroupsMostGroupsFirst) {
    const auto group = [](std::string name, std::string number, MemberSnapshot members) {
        BatchGroupResult result;
        result.name = std::move(name);
        result.number = std::move(number);
        result.members = std::move(members);
        return result;
    };
    const auto m = [](std::string number, std::string nick) {
        return member(std::move(number), std::move(nick), "", "", "");
    };
    const struct {
        const char* what;
        std::vector<BatchGroupResult> results;
        std::vector<CommonMember> common;
    } cases[] = {
        {"no groups", {}, {}},
        {"no one in two groups",
         {group("甲", "1", {m("10", "a")}), group("乙", "2", {m("20", "b")})},
         {}},
        {"by the number of groups, then by number as a number",
         {group("甲", "1", {m("900", "x"), m("1000", "y"), m("30", "z")}),
          group("乙", "2", {m("1000", "y2"), m("900", "x"), m("30", "z")}),
          group("丙", "3", {m("30", "z")})},
         {{"30", "z", {"甲(1)", "乙(2)", "丙(3)"}},
          {"900", "x", {"甲(1)", "乙(2)"}},
          {"1000", "y", {"甲(1)", "乙(2)"}}}},
        {"a number twice in one group counts once for it",
         {group("甲", "1", {m("10", "a"), m("10", "a")}), group("乙", "2", {m("20", "b")})},
         {}},
        {"the member's role in each group where its run knew it",
         {group("甲", "1", {[&] {
                    SnapshotMember owner = m("10", "a");
                    owner.role = "群主";
                    return owner;
                }()}),
          group("乙", "2", {m("10", "a")}), group("丙", "3", {[&] {
                                                      SnapshotMember admin = m("10", "a");
                                                      admin.role = "管理员";
                                                      return admin;
                                                  }()})},
         {{"10", "a", {"甲(1)（群主）", "乙(2)", "丙(3)（管理员）"}}}},
        {"a group without members adds nothing",
         {group("甲", "1", {m("10", "a")}), group("失败", "9", {}),
          group("乙", "2", {m("10", "a")})},
         {{"10", "a", {"甲(1)", "乙(2)"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(commonMembers(c.results), c.common);
    }
}

TEST(CommonMembers, SummaryWorkbookHasTheSheetAfterTheGroups) {
    TempFolder folder;
    const fs::path path = folder.path() / "批量提取汇总 2024-03-04 1200.xlsx";
    std::vector<BatchGroupResult> results(2);
    results[0].name = "甲";
    results[0].number = "1";
    results[0].outcome = BatchGroupResult::Outcome::Complete;
    results[0].members = kEarlier;
    results[1].name = "乙";
    results[1].number = "2";
    results[1].outcome = BatchGroupResult::Outcome::Complete;
    results[1].members = kLater;
    ASSERT_EQ(textOf(writeBatchSummary(path, results)), "");
    EXPECT_EQ(sheetNames(path), (Strings{"批量提取汇总", "共同成员"}));
    const auto sheet = readSheet(path, 2);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->texts(0, 4), commonMemberHeadings());
    ASSERT_EQ(sheet->rows.size(), 2u);
    EXPECT_EQ(sheet->texts(1, 4), (Strings{"10001", "张三", "2", "甲(1)、乙(2)"}));
    EXPECT_FALSE(sheet->at(1, 2).isText);
    EXPECT_EQ(sheet->autoFilter, "A1:D2");
    EXPECT_EQ(sheet->frozenTopLeft, "A2");
}
