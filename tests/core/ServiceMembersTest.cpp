// The members as the service's answers state them: what their fields mean, whether the page's
// table holds the same members, and what the run takes from them.
#include "page/ServiceMembers.h"

#include <gtest/gtest.h>

#include "core/LocalMoment.h"
#include "results/ServiceColumns.h"

namespace {

using Strings = std::vector<std::string>;

// Facts with a number, a role and the two times; what isn't set here keeps the default of
// MemberFacts, so a test adds gender or counts itself. A time of 0 stands for no time.
MemberFacts stated(std::string number, MemberRole role = MemberRole::Member,
                   std::int64_t joinTime = 0, std::int64_t lastSpeakTime = 0) {
    MemberFacts facts;
    facts.number = std::move(number);
    facts.role = role;
    facts.joinTime = joinTime;
    facts.lastSpeakTime = lastSpeakTime;
    return facts;
}

// Every member gets the same nick, so a test that tells members apart can do so by number alone.
// The role starts empty unless the test gives one.
SnapshotMember member(std::string number, std::string role = "") {
    SnapshotMember m;
    m.number = std::move(number);
    m.nick = "某人";
    m.role = std::move(role);
    return m;
}

MemberSnapshot membersNumbered(const Strings& numbers) {
    MemberSnapshot members;
    for (const std::string& number : numbers) {
        members.push_back(member(number));
    }
    return members;
}

// Keeps the order and the duplicates of the numbers, since the agreement test needs answers that
// state a number twice.
std::vector<MemberFacts> factsNumbered(const Strings& numbers) {
    std::vector<MemberFacts> facts;
    for (const std::string& number : numbers) {
        facts.push_back(stated(number));
    }
    return facts;
}

}  // namespace

// The rows are filled by position, so a field added to either struct shifts what follows it. Roles
// 0, 1 and 2 are owner, admin and member; 3 or none is Unknown. Genders 0 and 1 are male and
// female; 2, 255 or none is Unknown. A time below 0 or missing becomes 0. A negative or missing
// count becomes nullopt, so that "not stated" stays apart from a real 0, but a missing last field
// becomes 0.
TEST(ServiceMembers, WhatEachFieldStates) {
    const std::int64_t joined = localMoment(2023, 1, 5, 14, 22, 10);
    const struct {
        const char* what;
        ServiceMemberFields fields;
        MemberFacts facts;
    } cases[] = {
        {"the owner who joined and spoke, every count given",
         {"10001", 0, "张三", "三哥", 0, 12, joined, joined + 60, 5, 1300, 1},
         {"10001", MemberRole::Owner, "张三", "三哥", MemberGender::Male, 12, joined, joined + 60,
          5, 1300, 1}},
        {"an admin, a woman",
         {"10002", 1, "李四", "", 1, 3, joined, joined, 1, 0, 0},
         {"10002", MemberRole::Admin, "李四", "", MemberGender::Female, 3, joined, joined, 1, 0,
          0}},
        {"a member who joined before May 2012 and never spoke: times of 0 are no times",
         {"10003", 2, "王五", "", 255, 15, 0, 0, 1, 0, 0},
         {"10003", MemberRole::Member, "王五", "", MemberGender::Unknown, 15, 0, 0, 1, 0, 0}},
        {"roles and genders the program does not know, times before 1970",
         {"10004", 3, "赵六", "", 2, std::nullopt, -5, -1, std::nullopt, std::nullopt,
          std::nullopt},
         {"10004", MemberRole::Unknown, "赵六", "", MemberGender::Unknown, std::nullopt, 0, 0,
          std::nullopt, std::nullopt, 0}},
        {"no field but the number",
         {"10005", std::nullopt, "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          std::nullopt, std::nullopt, std::nullopt},
         {"10005", MemberRole::Unknown, "", "", MemberGender::Unknown, std::nullopt, 0, 0,
          std::nullopt, std::nullopt, 0}},
        {"negative counts are none",
         {"10006", 2, "", "", 0, -1, 0, 0, -2, -3, 0},
         {"10006", MemberRole::Member, "", "", MemberGender::Male, std::nullopt, 0, 0, std::nullopt,
          std::nullopt, 0}},
        {"names lose the page's escapes",
         {"10007", 2, "A&amp;B&nbsp;&lt;x&gt;", "it&#39;s&nbsp;&quot;me&quot; &#x1F600;", 0, 1, 0,
          0, 1, 0, 0},
         {"10007", MemberRole::Member, "A&B <x>", "it's \"me\" 😀", MemberGender::Male, 1, 0, 0, 1,
          0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the whole struct, so a field that takes its neighbour's value fails even where
        // the row is about something else.
        EXPECT_EQ(memberFacts(c.fields), c.facts);
    }
}

// Text is read once from left to right and what an escape yields is not read again. In "&&amp;;"
// the first "&" starts no escape and stays, "&amp;" becomes "&", and the last ";" is plain text,
// which gives "&&;". An escape that is unknown, unfinished or names no valid character stays as
// written.
TEST(ServiceMembers, EscapesAreUndoneOnceAndOnlyWhereTheyAreWhole) {
    const struct {
        const char* escaped;
        const char* text;
    } cases[] = {
        {"&amp;lt;", "&lt;"},  // escaped once by the service, undone once
        {"AT&T", "AT&T"},      // a lone "&"
        {"&copy; &unknown;", "&copy; &unknown;"},
        {"&amp", "&amp"},                                          // no ";"
        {"&#0; &#xD800; &#x110000;", "&#0; &#xD800; &#x110000;"},  // no character of a name
        {"&#20013;&#x6587;", "中文"},
        {"&apos;&#39;&#x27;", "'''"},
        {"&&amp;;", "&&;"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(htmlUnescaped(c.escaped), c.text) << c.escaped;
    }
}

// The two unknowns differ: an unknown role has no text, while an unknown gender has a word of its
// own. The details test below relies on both.
TEST(ServiceMembers, RolesAndGendersInWords) {
    EXPECT_EQ(roleText(MemberRole::Owner), "群主");
    EXPECT_EQ(roleText(MemberRole::Admin), "管理员");
    EXPECT_EQ(roleText(MemberRole::Member), "成员");
    EXPECT_EQ(roleText(MemberRole::Unknown), "");
    EXPECT_EQ(genderText(MemberGender::Male), "男");
    EXPECT_EQ(genderText(MemberGender::Female), "女");
    EXPECT_EQ(genderText(MemberGender::Unknown), "未知");
}

// The table and the answers are matched by number; a number twice on either side is one member.
TEST(ServiceMembers, TheTableAndTheAnswersAgreeByNumber) {
    // The first number of the agreement counts members of the table that no answer stated, the
    // second those stated but not in the table. Table {1, 2} against answers {1, 3} gives {1, 1}:
    // both sides hold two members and still disagree, so comparing sizes would not do.
    const struct {
        const char* what;
        Strings table;
        Strings answers;
        MembersAgreement agreement;
    } cases[] = {
        {"the same members in another order", {"1", "2", "3"}, {"3", "1", "2"}, {0, 0}},
        {"a number the page asked for twice", {"1", "2"}, {"1", "2", "2", "1"}, {0, 0}},
        {"a row the page showed twice", {"1", "1", "2"}, {"1", "2"}, {0, 0}},
        {"a member in the table that no answer stated", {"1", "2", "3"}, {"1", "2"}, {1, 0}},
        {"a member an answer stated that the table lacks", {"1"}, {"1", "2", "3"}, {0, 2}},
        {"both, with the counts alike", {"1", "2"}, {"1", "3"}, {1, 1}},
        {"a stated member without a number is none of the table's", {"1"}, {"1", ""}, {0, 1}},
        {"nobody on either side", {}, {}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table passes through uniqueMembers first, while the answers go in with their
        // duplicates.
        const MembersAgreement agreement =
            compareWithAnswers(uniqueMembers(membersNumbered(c.table)), factsNumbered(c.answers));
        EXPECT_EQ(agreement, c.agreement);
        // agree() must be true exactly for the rows that expect a default MembersAgreement, so
        // one-sided differences count as disagreement too.
        EXPECT_EQ(agreement.agree(), c.agreement == MembersAgreement{});
    }
}

TEST(ServiceMembers, TheSnapshotTakesTheRolesTheAnswersStated) {
    // Member 3 already has a role, so an Unknown answer that overwrote it would show as an empty
    // text.
    MemberSnapshot members = {member("1"), member("2"), member("3", "管理员"), member("4")};
    // Number 2 is stated as admin and then as member; if the last statement won, its role would
    // come out as 成员.
    takeRoles(members, {stated("1", MemberRole::Owner), stated("2", MemberRole::Admin),
                        stated("2", MemberRole::Member), stated("3", MemberRole::Unknown),
                        stated("4", MemberRole::Member)});
    // Collected in the order of the snapshot, so the check also fails if taking the roles moves a
    // member.
    Strings roles;
    for (const SnapshotMember& m : members) {
        roles.push_back(m.role);
    }
    // A number stated twice keeps its first role; an unknown role leaves what the member had.
    EXPECT_EQ(roles, (Strings{"群主", "管理员", "管理员", "成员"}));
}

// The columns after the page's: the role, the two times to the second, the counts, the gender;
// no time of 1970 for a member who joined before May 2012 or never spoke.
TEST(ServiceMembers, TheDetailsGainTheServicesColumnsByEachRowsNumber) {
    const std::int64_t joined = localMoment(2023, 1, 5, 14, 22, 10);
    const std::int64_t spoke = localMoment(2024, 2, 29, 8, 5, 0);
    // The first number cell has a no-break space before the number and a plain space after it, and
    // must still match the answer for "10001". No answer is given for the third row.
    MemberTable table{{"成员", "QQ号"},
                      {MemberCells::fromCells({"甲", "\u00A010001 "}, 0, 1, 1),
                       MemberCells::fromCells({"乙", "10002"}, 0, 1, 1),
                       MemberCells::fromCells({"丙", "10003"}, 0, 1, 1)}};
    MemberFacts owner = stated("10001", MemberRole::Owner, joined, spoke);
    owner.gender = MemberGender::Female;
    owner.qage = 12;
    owner.level = 6;
    owner.points = 1300;
    // Neither counts nor gender are set, so this row shows which columns stay empty for a member
    // who is stated but has little to state.
    const MemberFacts quiet = stated("10002", MemberRole::Member, 0, 0);
    // The details must be built first, because addServiceColumns extends them. It also takes the
    // table, whose rows give the numbers to match by.
    MemberDetails details = buildMemberDetails(table);
    addServiceColumns(details, table, {owner, quiet});

    EXPECT_EQ(details.headings, (Strings{"成员", "QQ号", "身份", "入群时间", "最后发言", "等级",
                                         "积分", "Q龄", "性别"}));
    // Indexes count from 0 over all columns: the page's two are 0 and 1, role and times are 2 to
    // 4, level, points and Q龄 are 5 to 7. A column put in before them moves these indexes.
    EXPECT_EQ(details.numberColumns, (std::set<std::size_t>{5, 6, 7}));
    // Stops the test here if a row is missing, since the checks below index the rows.
    ASSERT_EQ(details.members.size(), 3u);
    const auto texts = [](const std::vector<DetailCell>& cells) {
        Strings out;
        for (const DetailCell& cell : cells) {
            out.push_back(cell.text);
        }
        return out;
    };
    // The number cell loses its trailing space but keeps the no-break space in front. The texts of
    // the times give back the parts passed to localMoment above.
    EXPECT_EQ(texts(details.members[0]),
              (Strings{"甲", "\u00A010001", "群主", "2023-01-05 14:22:10", "2024-02-29 08:05:00",
                       "6", "1300", "12", "女"}));
    // Besides its text the cell holds the date in parts, marked as exact to the second.
    EXPECT_EQ(details.members[0][3].date,
              (DetailDate{2023, 1, 5, 14, 22, 10, DetailDate::Precision::Second}));
    EXPECT_EQ(details.members[0][4].date,
              (DetailDate{2024, 2, 29, 8, 5, 0, DetailDate::Precision::Second}));
    // A time of 0 gives an empty cell without a date. The gender still reads 未知 because an answer
    // stated this member; the row without an answer below has that cell empty.
    EXPECT_EQ(texts(details.members[1]),
              (Strings{"乙", "10002", "成员", "", "", "", "", "", "未知"}));
    EXPECT_FALSE(details.members[1][3].date);
    EXPECT_FALSE(details.members[1][4].date);
    // A row no answer stated has the columns, empty.
    EXPECT_EQ(texts(details.members[2]), (Strings{"丙", "10003", "", "", "", "", "", "", ""}));
}
