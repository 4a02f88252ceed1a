// The list of members who have gone quiet, by its two settings, counted to the day of the run.
#include "history/QuietMembers.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

const DetailDate kRunDay{2024, 7, 1, 9, 30, 0, DetailDate::Precision::Second};

SnapshotMember member(std::string number, std::string joined, std::string lastSpoke,
                      std::string role = "成员") {
    SnapshotMember m;
    m.number = std::move(number);
    m.nick = "昵称" + m.number;
    m.joined = std::move(joined);
    m.lastSpoke = std::move(lastSpoke);
    m.role = std::move(role);
    return m;
}

Strings numbersOf(const std::vector<const QuietMember*>& list) {
    Strings numbers;
    for (const QuietMember* quiet : list) {
        numbers.push_back(quiet->member.number);
    }
    return numbers;
}

}  // namespace

// Both settings hold at their edges: a member silent exactly the days set, or in the group exactly
// the days set, is listed; one day fewer is not.
TEST(QuietMembers, EachSettingHoldsFromItsOwnNumberOfDays) {
    // 2024-01-03 is 180 days before 2024-07-01, 2024-06-01 is 30.
    const MemberSnapshot members = {
        member("1", "2020/01/01", "2024/01/03"),     // silent 180 days
        member("2", "2020/01/01", "2024/01/04"),     // 179
        member("3", "2024/06/01", "-"),              // never spoke, in the group 30 days
        member("4", "2024/06/02", "-"),              // 29
        member("5", "2024/06/01", "2024/06/01"),     // in the group 30 days, spoke that day
        member("6", "2012年5月以前", "2023/07/01"),  // an old member: 366 days silent
    };
    const QuietMembers quiet(members, kRunDay);
    const struct {
        QuietSettings settings;
        Strings listed;
    } cases[] = {
        {{180, 30}, {"3", "6", "1"}},
        {{179, 30}, {"3", "6", "1", "2"}},
        {{181, 30}, {"3", "6"}},
        {{180, 29}, {"3", "4", "6", "1"}},
        {{180, 31}, {"6", "1"}},
        {{30, 30}, {"3", "6", "1", "2", "5"}},
        {{0, 0}, {"3", "4", "6", "1", "2", "5"}},
        {{400, 10000}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.settings.daysSilent) + " " +
                     std::to_string(c.settings.daysInGroup));
        EXPECT_EQ(numbersOf(quiet.list(c.settings)), c.listed);
    }
    EXPECT_EQ(QuietSettings{}, (QuietSettings{180, 30}));
}

TEST(QuietMembers, TheDaysOfEachMemberListed) {
    const QuietMembers quiet(
        {member("1", "2012年5月以前", "-"), member("2", "2023/07/01", "2024/01/02")}, kRunDay);
    const std::vector<const QuietMember*> list = quiet.list({});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0]->neverSpoke);
    EXPECT_EQ(list[0]->daysSilent, std::nullopt);
    // A join before May 2012 counts from 2012-05-01 at least: 4444 days to 2024-07-01.
    EXPECT_EQ(list[0]->daysInGroup, 4444);
    EXPECT_FALSE(list[1]->neverSpoke);
    EXPECT_EQ(list[1]->daysSilent, 181);
    EXPECT_EQ(list[1]->daysInGroup, 366);
}

// Whoever the list leaves out whatever the settings: the owner and the admins, and members whose
// last message or join the run cannot tell.
TEST(QuietMembers, TheOwnerTheAdminsAndTheUnknownAreNeverListed) {
    const MemberSnapshot members = {
        member("1", "2010/01/01", "-", "群主"),
        member("2", "2010/01/01", "-", "管理员"),
        member("3", "2010/01/01", ""),      // no last message column
        member("4", "", "-"),               // no join column
        member("5", "2010/01/01", "最近"),  // a text that is no date
        member("6", "2010/01/01", "-"),
        member("6", "2010/01/01", "-"),  // a number read twice counts once
    };
    const QuietMembers quiet(members, kRunDay);
    EXPECT_EQ(numbersOf(quiet.list({0, 0})), Strings{"6"});
    EXPECT_TRUE(quiet.rolesKnown());
}

// Those who never spoke come first, then the longest silent; members alike keep the run's order.
TEST(QuietMembers, TheLongestSilentFirst) {
    const QuietMembers quiet(
        {member("1", "2020/01/01", "2023/06/01"), member("2", "2020/01/01", "-"),
         member("3", "2020/01/01", "2022/06/01"), member("4", "2020/01/01", "2023/06/01"),
         member("5", "2020/01/01", "-")},
        kRunDay);
    EXPECT_EQ(numbersOf(quiet.list({})), (Strings{"2", "5", "3", "1", "4"}));
}

// A run kept before roles were read cannot leave out its owner and admins, and says so.
TEST(QuietMembers, ARunWithoutRolesSaysSo) {
    const QuietMembers quiet({member("1", "2020/01/01", "-", ""), member("2", "2020/01/01", "-")},
                             kRunDay);
    EXPECT_FALSE(quiet.rolesKnown());
    EXPECT_EQ(numbersOf(quiet.list({})), (Strings{"1", "2"}));
}

// The overview counts from members alike in their join, last message and role, as the history
// reads them: the same count as the list's, whatever the settings.
TEST(QuietMembers, CountedFromMembersAlikeAsListed) {
    const MemberSnapshot members = {
        member("1", "2010/01/01", "-", "群主"),
        member("2", "2010/01/01", "-", "管理员"),
        member("3", "2010/01/01", "-"),
        member("4", "2010/01/01", "-"),
        member("5", "2024/06/20", "-"),
        member("6", "2012年5月以前", "2023/07/01"),
        member("7", "2012年5月以前", "2023/07/01"),
        member("8", "2020/01/01", "2024/06/01"),
        member("9", "", "-"),
        member("10", "2020/01/01", "最近"),
    };
    std::vector<MembersAlike> alike;
    for (const SnapshotMember& m : members) {
        if (!alike.empty() && alike.back().joined == m.joined &&
            alike.back().lastSpoke == m.lastSpoke && alike.back().role == m.role) {
            ++alike.back().members;
        } else {
            alike.push_back({m.joined, m.lastSpoke, m.role, 1});
        }
    }
    ASSERT_EQ(alike.size(), 8u);
    const QuietMembers quiet(members, kRunDay);
    for (const QuietSettings settings :
         {QuietSettings{}, QuietSettings{0, 0}, QuietSettings{30, 5}, QuietSettings{400, 30}}) {
        SCOPED_TRACE(std::to_string(settings.daysSilent) + " " +
                     std::to_string(settings.daysInGroup));
        const QuietCount count = countQuiet(alike, kRunDay, settings);
        EXPECT_EQ(count.quiet, static_cast<int>(quiet.list(settings).size()));
        EXPECT_TRUE(count.rolesKnown);
    }
    EXPECT_EQ(countQuiet(alike, kRunDay, {0, 0}).quiet, 6);
    alike.push_back({"2020/01/01", "-", "", 2});
    EXPECT_EQ(countQuiet(alike, kRunDay, {}), (QuietCount{6, false}));
}

TEST(QuietMembers, TheListFileAndTheWorkbooksTable) {
    SnapshotMember named = member("10001", "2020/01/02", "2024/01/01");
    named.card = "=1+1";
    named.nick = "2024/01/01";
    const QuietMembers quiet({named, member("10002", "2012年5月以前", "-")}, kRunDay);
    const std::vector<const QuietMember*> list = quiet.list({});
    EXPECT_EQ(quietNumbersText(list), "10002\r\n10001\r\n\r\n");
    EXPECT_EQ(quietNumbersText({}), "\r\n");

    const MemberDetails table = quietTable(list);
    EXPECT_EQ(table.headings, (Strings{"QQ号", "群名片", "昵称", "身份", "入群时间", "最后发言",
                                       "未发言天数", "入群天数"}));
    ASSERT_EQ(table.members.size(), 2u);
    const std::vector<DetailCell>& row = table.members[1];
    ASSERT_EQ(row.size(), 8u);
    // Names stay text, whatever they look like; the page's dates are dates.
    EXPECT_EQ(row[1], (DetailCell{"=1+1", std::nullopt}));
    EXPECT_EQ(row[2], (DetailCell{"2024/01/01", std::nullopt}));
    EXPECT_EQ(row[3].text, "成员");
    EXPECT_EQ(row[4].date, (DetailDate{2020, 1, 2}));
    EXPECT_EQ(row[5].date, (DetailDate{2024, 1, 1}));
    EXPECT_EQ(row[6].text, "182");
    EXPECT_EQ(table.members[0][5].text, "-");
    EXPECT_EQ(table.members[0][6].text, "");
    EXPECT_EQ(kQuietDaysSilentColumn, 6u);
    EXPECT_EQ(kQuietDaysInGroupColumn, 7u);
}

TEST(QuietMembers, FileNamesOfTheGroupAndTheRun) {
    EXPECT_EQ(quietListFileName("读书会", "318420917", "2024-07-01 09:30:12", ".txt"),
              "不活跃成员 读书会(318420917) 2024-07-01 0930.txt");
    EXPECT_EQ(quietListFileName("高三(2)班/家长:群", "562310448", "2024-07-01 09:30:12", ".xlsx"),
              "不活跃成员 高三(2)班家长群(562310448) 2024-07-01 0930.xlsx");
}
