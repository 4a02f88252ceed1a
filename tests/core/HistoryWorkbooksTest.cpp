// The workbooks of the history window: a group's whole history, and the stays a search found.
#include "history/HistoryWorkbooks.h"

#include <gtest/gtest.h>

#include "ErrorOf.h"
#include "TempFolder.h"
#include "WorkbookSheets.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// 2024-03-02 12:00:00 as a serial date of the workbook's date system.
constexpr double k2024March2Noon = 45353.5;

SnapshotMember member(std::string number, std::string nick, std::string card = "") {
    return {
        std::move(number), std::move(nick), std::move(card), "2020/01/01", "2024/01/01", "", ""};
}

HistoryRun run(std::int64_t id, std::string time, int members) {
    return {id, "318420917", "读书会", std::move(time), members};
}

// The first run, then one where 王五 joined, then one where 李四 left and 张三 took a new card.
const std::vector<RunChanges> kHistory = {
    {{run(1, "2024-03-01 12:00:00", 2), std::nullopt}, {}},
    {{run(3, "2024-03-02 12:00:00", 3), ChangeCounts{1, 0, 0}},
     {{MemberChange::Kind::Joined, {}, member("10003", "王五")}}},
    {{run(7, "2024-03-03 12:00:00", 2), ChangeCounts{0, 1, 1}},
     {{MemberChange::Kind::Left, member("10002", "李四"), {}},
      {MemberChange::Kind::Renamed, member("10001", "张三", "三哥"),
       member("10001", "张三", "老张")}}},
};

}  // namespace

TEST(GroupHistoryWorkbook, HoldsEveryRunWithItsCountsAndEveryChangeAfterItsRunsTime) {
    TempFolder folder;
    const fs::path path = folder.path() / pathFromUtf8(groupHistoryFileName("读书会", "318420917"));
    ASSERT_EQ(textOf(writeGroupHistoryWorkbook(path, kHistory)), "");
    EXPECT_EQ(sheetNames(path), (Strings{"历次提取", "成员变动"}));

    const auto runs = readSheet(path, 1);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->rows.size(), 4u);
    EXPECT_EQ(runs->texts(0, 6), (Strings{"提取时间", "群名", "人数", "新加入", "退出", "改名"}));
    // The first run was compared with nothing: its counts are empty, not 0.
    EXPECT_EQ(runs->texts(1, 6).at(2), "2");
    EXPECT_FALSE(runs->at(1, 3).present);
    EXPECT_EQ(runs->texts(3, 6), (Strings{runs->texts(3, 1)[0], "读书会", "2", "0", "1", "1"}));
    EXPECT_FALSE(runs->at(3, 4).isText);
    EXPECT_FALSE(runs->at(2, 0).isText);
    EXPECT_DOUBLE_EQ(runs->at(2, 0).number, k2024March2Noon);
    EXPECT_EQ(runs->frozenTopLeft, "A2");

    const auto changes = readSheet(path, 2);
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->rows.size(), 4u);
    EXPECT_EQ(changes->texts(0, 3), (Strings{"提取时间", "变动", "QQ号"}));
    EXPECT_DOUBLE_EQ(changes->at(1, 0).number, k2024March2Noon);
    EXPECT_EQ(changes->texts(1, 4), (Strings{changes->texts(1, 1)[0], "新加入", "10003", ""}));
    EXPECT_EQ(changes->texts(2, 3).at(1), "退出");
    // The page's dates are date cells here too: 2020-01-01 and 2024-01-01.
    EXPECT_EQ(changes->texts(3, 9), (Strings{changes->texts(3, 1)[0], "改名", "10001", "老张",
                                             "张三", "43831", "45292", "三哥", "张三"}));
}

TEST(GroupHistoryWorkbook, ThatCannotBeWrittenSaysWhy) {
    TempFolder folder;
    EXPECT_EQ(textOf(writeGroupHistoryWorkbook(folder.path() / "missing" / "x.xlsx", kHistory)),
              "文件夹“missing”不存在");
}

TEST(MemberSearchWorkbook, HoldsOneRowPerStayWithTheNamesOfEach) {
    MemberStay gone;
    gone.number = "10002";
    gone.groupNumber = "318420917";
    gone.groupName = "读书会";
    gone.firstSeen = run(1, "2024-03-01 12:00:00", 2);
    gone.lastSeen = gone.firstSeen;
    gone.leftBy = run(7, "2024-03-03 12:00:00", 2);
    gone.joined = "2020/01/01";
    gone.cards = {"李老师", "老李"};
    gone.nicks = {"李四"};
    MemberStay back = gone;
    back.firstSeen = run(9, "2024-03-04 12:00:00", 3);
    back.lastSeen = back.firstSeen;
    back.leftBy.reset();
    back.cards.clear();

    EXPECT_EQ(stayCells(gone), (Strings{"10002", "读书会", "318420917", "已退出",
                                        "2024-03-01 12:00:00", "2024-03-01 12:00:00", "2020/01/01",
                                        "2024-03-03 12:00:00", "李老师、老李", "李四"}));
    EXPECT_EQ(stayCells(back).at(3), "在群");
    EXPECT_EQ(stayCells(back).at(7), "");

    TempFolder folder;
    const fs::path path = folder.path() / pathFromUtf8(memberSearchFileName("李"));
    ASSERT_EQ(textOf(writeMemberSearchWorkbook(path, {gone, back})), "");
    EXPECT_EQ(sheetNames(path), Strings{"查找成员"});
    const auto sheet = readSheet(path, 1);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows.size(), 3u);
    EXPECT_EQ(sheet->texts(0, 10), stayHeadings());
    EXPECT_EQ(sheet->texts(1, 4), (Strings{"10002", "读书会", "318420917", "已退出"}));
    EXPECT_EQ(sheet->texts(1, 10).at(8), "李老师、老李");
    EXPECT_EQ(sheet->texts(2, 10).at(3), "在群");
    EXPECT_EQ(sheet->autoFilter, "A1:J3");
}

TEST(HistoryFileNames, KeepOutWhatNoFileNameMayHold) {
    EXPECT_EQ(groupHistoryFileName("读书会", "318420917"), "成员历史 读书会(318420917).xlsx");
    EXPECT_EQ(groupChartFileName("a/b:c*?", "1"), "成员历史 abc(1).png");
    EXPECT_EQ(memberSearchFileName("老张"), "查找成员 老张.xlsx");
    EXPECT_EQ(memberSearchFileName("../<x>|\"y\"\t"), "查找成员 ..xy.xlsx");
}
