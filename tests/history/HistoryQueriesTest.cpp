// The history's queries for its charts, a group's whole history and the search for members, and
// the upgrade of a store that an older program wrote, on real SQLite files.
#include <gtest/gtest.h>

#include "core/TempFolder.h"
#include "history/GroupRecords.h"
#include "history/HistoryReads.h"
#include "history/MemberHistory.h"
#include "history/OlderLayouts.h"
#include "history/OtherConnection.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// std::tm counts years from 1900 and months from zero, so tm_mon 2 is March: day(3) is 2024-03-03
// 12:00:00. The runs then differ in time by their day alone.
std::tm day(int d) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = d;
    when.tm_hour = 12;
    return when;
}

// The text the store gives back for day(d). The zero is written out, so this holds for days 1 to
// 9: timeOf(5) is "2024-03-05 12:00:00".
std::string timeOf(int d) {
    return "2024-03-0" + std::to_string(d) + " 12:00:00";
}

// The defaults let two calls with the same number and nick give equal members, so a test names
// just the value that is meant to differ.
SnapshotMember member(std::string number, std::string nick, std::string card = "",
                      std::string joined = "2020/01/01", std::string lastSpoke = "2024/01/01") {
    return {std::move(number),
            std::move(nick),
            std::move(card),
            std::move(joined),
            std::move(lastSpoke),
            "",
            ""};
}

// Wrapped in an optional so that it stands beside std::nullopt in an expected list. The two
// differ: nullopt is a run with no earlier run of its group, counts(0, 0, 0) a comparison that
// found no change.
std::optional<ChangeCounts> counts(int joined, int left, int renamed) {
    return ChangeCounts{joined, left, renamed};
}

// Two groups whose runs take turns, so that a group's runs do not follow each other in the
// store. 李四 (10002) leaves 读书会 on day 3 and comes back on day 4 with a new card, and is in
// 摄影爱好者 all along under another nick; 张三 (10001) changes his card; 王五 (10003) only
// speaks, which is no change.
class HistoryQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        save("318420917", "读书会", 1,
             {member("10001", "张三", "三哥"), member("10002", "李四"), member("10003", "王五")});
        save("880011223", "摄影爱好者", 2,
             {member("10002", "小李"), member("10004", "赵六", "50%折扣")});
        save("318420917", "读书会", 3,
             {member("10001", "张三", "老张"),
              member("10003", "王五", "", "2020/01/01", "2024/03/03")});
        save("318420917", "读书会", 4,
             {member("10001", "张三", "老张"), member("10002", "李四", "李老师", "2024/03/04"),
              member("10003", "王五", "", "2020/01/01", "2024/03/03")});
        save("880011223", "摄影爱好者", 5,
             {member("10002", "小李"), member("10004", "赵六", "50%折扣")});
    }
    void save(const std::string& number, const std::string& name, int d,
              const MemberSnapshot& members) {
        ASSERT_TRUE(history.saveRun(number, name, day(d), members));
    }
    fs::path store() const { return folder.path() / pathFromUtf8(kHistoryFileName); }
    std::vector<std::optional<ChangeCounts>> countsOf(const std::string& group) const {
        const auto figures = history.runFigures(group);
        EXPECT_TRUE(figures);
        std::vector<std::optional<ChangeCounts>> all;
        for (const RunFigures& run : figures ? *figures : std::vector<RunFigures>()) {
            all.push_back(run.changes);
        }
        return all;
    }
    Strings found(const std::string& text, std::size_t maxMembers = 200) const {
        const Result<MemberSearch> search = history.findMembers(text, maxMembers);
        EXPECT_TRUE(search);
        Strings stays;
        for (const MemberStay& stay : search ? search->stays : std::vector<MemberStay>()) {
            stays.push_back(stay.number + " " + stay.groupName + " " +
                            stay.firstSeen.time.substr(8, 2) + "-" +
                            stay.lastSeen.time.substr(8, 2));
        }
        return stays;
    }

    // Declared before the history, which takes its path when it is constructed; the folder is also
    // destroyed after it.
    TempFolder folder;
    // With no waiting time a locked store is reported at once, which the test with a second writer
    // relies on.
    MemberHistory history{folder.str(), HistoryOptions{.busyTimeoutMs = 0}};
};

}  // namespace

TEST_F(HistoryQueriesTest, EachRunKeepsTheCountsOfItsChangesSinceTheGroupsRunBefore) {
    const auto figures = history.runFigures("318420917");
    ASSERT_TRUE(figures);
    ASSERT_EQ(figures->size(), 3u);
    // The store hands out the id, so it is taken from the result itself and the other fields are
    // checked against known values; 3 is the number of members read.
    EXPECT_EQ((*figures)[0].run,
              (HistoryRun{(*figures)[0].run.id, "318420917", "读书会", timeOf(1), 3}));
    // Day 3 lacks 李四, one left, and turns 三哥 into 老张, one renamed. Day 4 has 李四 again, one joined.
    EXPECT_EQ(countsOf("318420917"), (std::vector<std::optional<ChangeCounts>>{
                                         std::nullopt, counts(0, 1, 1), counts(1, 0, 0)}));
    EXPECT_EQ(countsOf("880011223"),
              (std::vector<std::optional<ChangeCounts>>{std::nullopt, counts(0, 0, 0)}));
    // A group without runs is a good result with an empty list, not an error.
    const auto none = history.runFigures("999");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(HistoryQueriesTest, AGroupsWholeHistoryHoldsTheChangesBetweenEachRunAndTheOneBefore) {
    const auto whole = history.groupHistory("318420917");
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), 3u);
    EXPECT_TRUE((*whole)[0].changes.empty());
    EXPECT_FALSE((*whole)[0].figures.changes);
    // Checks the history's own changes against a comparison asked for by run ids. It starts at 1
    // because the first run has nothing before it. A run of the other group lies between days 1
    // and 3, so taking the store's previous run instead of the group's would show here.
    for (std::size_t i = 1; i < whole->size(); ++i) {
        const auto between =
            history.changesBetween((*whole)[i - 1].figures.run.id, (*whole)[i].figures.run.id);
        ASSERT_TRUE(between);
        EXPECT_EQ((*whole)[i].changes, between->changes) << "run " << i;
        EXPECT_EQ((*whole)[i].figures.changes, between->counts) << "run " << i;
    }
    // A member who joined has an empty side before and the full new values after, here with the
    // new card and the later joining date.
    EXPECT_EQ(
        (*whole)[2].changes,
        (std::vector<MemberChange>{
            {MemberChange::Kind::Joined, {}, member("10002", "李四", "李老师", "2024/03/04")}}));
}

// 10002 has one unbroken stay in one group and two in the other. The stays come sorted by group
// name, and within a group by time.
TEST_F(HistoryQueriesTest, FindsAMemberInEveryGroupWithEachStayWhenTheyLeftAndCameBack) {
    const Result<MemberSearch> search = history.findMembers("10002");
    ASSERT_TRUE(search);
    EXPECT_FALSE(search->cut);
    ASSERT_EQ(search->stays.size(), 3u);
    const MemberStay& away = search->stays[0];
    // Names compare as UTF-8: 摄影爱好者 before 读书会.
    EXPECT_EQ(away.groupName, "摄影爱好者");
    EXPECT_EQ(away.groupNumber, "880011223");
    EXPECT_EQ(away.firstSeen.time, timeOf(2));
    EXPECT_EQ(away.lastSeen.time, timeOf(5));
    // No run of the group lacks the member after the last sighting, so the stay is still open.
    EXPECT_FALSE(away.leftBy);
    EXPECT_EQ(away.nicks, Strings{"小李"});
    EXPECT_TRUE(away.cards.empty());

    const MemberStay& first = search->stays[1];
    EXPECT_EQ(first.groupName, "读书会");
    EXPECT_EQ(first.firstSeen.time, timeOf(1));
    EXPECT_EQ(first.lastSeen.time, timeOf(1));
    // The run that ends a stay is the group's next run without the member, day 3. Day 2 belongs to
    // the other group and says nothing about this one.
    ASSERT_TRUE(first.leftBy);
    EXPECT_EQ(first.leftBy->time, timeOf(3));
    EXPECT_EQ(first.joined, "2020/01/01");

    const MemberStay& back = search->stays[2];
    EXPECT_EQ(back.firstSeen.time, timeOf(4));
    EXPECT_EQ(back.lastSeen.time, timeOf(4));
    EXPECT_FALSE(back.leftBy);
    EXPECT_EQ(back.joined, "2024/03/04");
    EXPECT_EQ(back.cards, Strings{"李老师"});
    EXPECT_EQ(back.nicks, Strings{"李四"});
}

// The stays are expected in the order of member number, then group name, then time. "老" finds
// 10001 through the card 老张 and 10002 through 李老师, and then lists all stays of both, even those
// where the text does not occur.
TEST_F(HistoryQueriesTest, FindsMembersByAnyCardOrNickTheyHadAndTakesTheTextAsItIs) {
    const struct {
        const char* text;
        Strings stays;
    } cases[] = {
        // A card given up long ago still finds the member; a name found in one group finds the
        // person, with their stays in every group.
        {"三哥", {"10001 读书会 01-04"}},
        {"老",
         {"10001 读书会 01-04", "10002 摄影爱好者 02-05", "10002 读书会 01-01",
          "10002 读书会 04-04"}},
        {"小李", {"10002 摄影爱好者 02-05", "10002 读书会 01-01", "10002 读书会 04-04"}},
        {"  10003 ", {"10003 读书会 01-04"}},
        // Neither % nor _ is a wildcard, and a number is found whole only.
        {"%", {"10004 摄影爱好者 02-05"}},
        {"_", {}},
        {"1000", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(found(c.text), c.stays) << "search: " << c.text;
    }
    // A new card does not break a stay: both cards belong to the one stay, the older first.
    const Result<MemberSearch> search = history.findMembers("10001");
    ASSERT_TRUE(search);
    ASSERT_EQ(search->stays.size(), 1u);
    EXPECT_EQ(search->stays[0].cards, (Strings{"三哥", "老张"}));
}

TEST_F(HistoryQueriesTest, ASearchFindingMoreMembersThanItListsSaysSo) {
    // The limit counts members, not stays: "老" matches two members with four stays in all, so a
    // limit of 1 leaves one member out and sets cut.
    const Result<MemberSearch> search = history.findMembers("老", 1);
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->cut);
    // One of the two members, with all of their stays.
    ASSERT_FALSE(search->stays.empty());
    // Which of the two is kept is left open; the test asks just that no second member is mixed in.
    for (const MemberStay& stay : search->stays) {
        EXPECT_EQ(stay.number, search->stays[0].number);
    }
    // The member whose number is the text is never the one left out.
    const Result<MemberSearch> byNumber = history.findMembers("10003", 1);
    ASSERT_TRUE(byNumber);
    ASSERT_EQ(byNumber->stays.size(), 1u);
    EXPECT_EQ(byNumber->stays[0].number, "10003");
}

// Opening a missing file with SQLite's usual flags can create it, so the last check matters:
// reading alone must leave the folder as it was.
TEST(HistoryQueriesWithoutAStore, FindNothingAndMakeNoStore) {
    TempFolder folder;
    const MemberHistory history(folder.str());
    EXPECT_TRUE(history.runFigures("318420917")->empty());
    EXPECT_TRUE(history.groupHistory("318420917")->empty());
    EXPECT_TRUE(history.findMembers("10001")->stays.empty());
    EXPECT_FALSE(fs::exists(folder.path() / pathFromUtf8(kHistoryFileName)));
}

// A store as the program kept it before the runs held their counts: today's store in the layout
// of version 2 with those columns, the index of numbers and the names taken away again,
// version 1.
class OlderStoreTest : public HistoryQueriesTest {
protected:
    void SetUp() override {
        HistoryQueriesTest::SetUp();
        OtherConnection older(store());
        putBackVersion2Layout(older);
        for (const char* statement :
             {"DROP INDEX spans_of_number", "DROP TABLE names",
              "ALTER TABLE runs DROP COLUMN joined_count",
              "ALTER TABLE runs DROP COLUMN left_count",
              "ALTER TABLE runs DROP COLUMN renamed_count", "PRAGMA user_version = 1"}) {
            ASSERT_TRUE(older.exec(statement));
        }
    }
    std::string version() {
        OtherConnection look(store());
        return look.rows("PRAGMA user_version").at(0);
    }
};

TEST_F(OlderStoreTest, IsUpgradedOnTheFirstReadWithTheCountsOfEveryRunAndGoesOn) {
    EXPECT_EQ(countsOf("318420917"), (std::vector<std::optional<ChangeCounts>>{
                                         std::nullopt, counts(0, 1, 1), counts(1, 0, 0)}));
    EXPECT_EQ(countsOf("880011223"),
              (std::vector<std::optional<ChangeCounts>>{std::nullopt, counts(0, 0, 0)}));
    EXPECT_EQ(version(), "4");
    EXPECT_EQ(found("李老师").size(), 3u);

    save("318420917", "读书会", 6, {member("10001", "张三", "老张")});
    EXPECT_EQ(countsOf("318420917").back(), counts(0, 2, 0));
}

TEST_F(OlderStoreTest, IsUpgradedByASaveInTheSameTransaction) {
    save("880011223", "摄影爱好者", 6, {member("10004", "赵六", "50%折扣")});
    EXPECT_EQ(countsOf("880011223"), (std::vector<std::optional<ChangeCounts>>{
                                         std::nullopt, counts(0, 0, 0), counts(0, 1, 0)}));
    EXPECT_EQ(countsOf("318420917")[1], counts(0, 1, 1));
    EXPECT_EQ(version(), "4");
}

TEST_F(OlderStoreTest, ThatCannotBeUpgradedForALockIsNotReadAndStaysAsItWas) {
    {
        OtherConnection writer(store());
        // BEGIN IMMEDIATE takes the write lock without writing anything. The read then fails
        // because the upgrade it needs is a write, and it must not answer with runs that have no
        // counts yet.
        ASSERT_TRUE(writer.exec("BEGIN IMMEDIATE"));
        const auto figures = history.runFigures("318420917");
        ASSERT_FALSE(figures);
        EXPECT_EQ(historyErrorOf(figures.error()), HistoryError::Locked);
        ASSERT_TRUE(writer.exec("ROLLBACK"));
    }
    // Checked before countsOf, whose read upgrades the store now that the lock is gone.
    EXPECT_EQ(version(), "1");
    EXPECT_EQ(countsOf("318420917")[2], counts(1, 0, 0));
}

// Everything the history tells of the store, to compare a store before and after an upgrade.
struct StoreFacts {
    std::vector<HistoryGroup> groups;
    std::vector<std::vector<RunFigures>> figures;
    std::vector<std::vector<RunChanges>> histories;
    std::vector<MemberSnapshot> members;  // of every run, in the order of the groups
    std::vector<MemberStay> stays;        // of every member found by their number
    std::vector<MemberStay> named;        // found by a part of a nick or card
};

bool operator==(const RunChanges& a, const RunChanges& b) {
    return a.figures == b.figures && a.changes == b.changes;
}

StoreFacts factsOf(const MemberHistory& history) {
    StoreFacts facts;
    facts.groups = history.groups().value();
    for (const HistoryGroup& group : facts.groups) {
        facts.figures.push_back(history.runFigures(group.number).value());
        facts.histories.push_back(history.groupHistory(group.number).value());
        for (const HistoryRun& run : group.runs) {
            facts.members.push_back(history.membersOf(run.id).value());
        }
    }
    for (const char* number : {"10001", "10002", "10003", "10004"}) {
        const std::vector<MemberStay> stays = history.findMembers(number)->stays;
        facts.stays.insert(facts.stays.end(), stays.begin(), stays.end());
    }
    facts.named = history.findMembers("李")->stays;
    return facts;
}

void expectTheSame(const StoreFacts& after, const StoreFacts& before) {
    ASSERT_EQ(after.groups.size(), before.groups.size());
    for (std::size_t g = 0; g < before.groups.size(); ++g) {
        EXPECT_EQ(after.groups[g].number, before.groups[g].number);
        EXPECT_EQ(after.groups[g].name, before.groups[g].name);
        EXPECT_EQ(after.groups[g].runs, before.groups[g].runs);
    }
    EXPECT_EQ(after.figures, before.figures);
    EXPECT_EQ(after.histories, before.histories);
    EXPECT_EQ(after.members, before.members);
    EXPECT_EQ(after.stays, before.stays);
    EXPECT_EQ(after.named, before.named);
}

ReadOutcome outcome(ReadOutcome::Kind kind) {
    ReadOutcome read;
    read.kind = kind;
    return read;
}

// Reads of 读书会 that did not work, and one of a group the history never read complete: each
// replaces the group's read before, and none of them is a run. The groups, runs, members,
// changes, figures and search stay as they were, and the next complete run is compared with the
// last complete one.
TEST_F(HistoryQueriesTest, AReadThatDidNotWorkIsNoRunAndChangesNothingTheHistoryTells) {
    const StoreFacts before = factsOf(history);
    const HistoryRun lastComplete = before.groups[1].runs.back();
    ASSERT_EQ(lastComplete.groupNumber, "318420917");
    ReadOutcome refused = outcome(ReadOutcome::Kind::Refused);
    refused.refusal = ReadOutcome::Refusal::NoCountNorMembers;
    ReadOutcome cutShort = outcome(ReadOutcome::Kind::CutShort);
    cutShort.membersRead = 1;
    cutShort.membersShown = 3;
    ReadOutcome stopped = outcome(ReadOutcome::Kind::Stopped);
    stopped.stop = ReadOutcome::Stop::GroupSwitched;
    ReadOutcome notWritten = outcome(ReadOutcome::Kind::NotWritten);
    notWritten.membersRead = 3;
    notWritten.filesFailed = 2;
    int d = 6;
    for (const ReadOutcome& read : {refused, cutShort, stopped, notWritten}) {
        EXPECT_TRUE(keepLatestRead(folder.str(), "318420917", "读书会", day(d++), read));
    }
    EXPECT_TRUE(keepLatestRead(folder.str(), "999", "别的群", day(d), refused));

    expectTheSame(factsOf(history), before);
    const Result<HistoryComparison> ahead =
        history.compareWithLatestRun("318420917", history.membersOf(lastComplete.id).value());
    ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->base, lastComplete);
    EXPECT_TRUE(ahead->changes.empty());
    EXPECT_EQ(readGroupRecords(history)->size(), 2u);
    // One row a group, the latest read's; none for a group the history has no complete run of.
    const Result<std::vector<LatestRead>> reads = latestReads(folder.str());
    ASSERT_TRUE(reads);
    ASSERT_EQ(reads->size(), 1u);
    EXPECT_EQ(reads->at(0).groupNumber, "318420917");
    EXPECT_EQ(reads->at(0).outcome, notWritten);
    EXPECT_EQ(reads->at(0).time, timeOf(9));
    EXPECT_EQ(reads->at(0).latestRun, lastComplete.id);

    const Result<SavedRun> next = history.saveRun(
        "318420917", "读书会", day(10),
        {member("10001", "张三", "老张"), member("10003", "王五", "", "2020/01/01", "2024/03/03"),
         member("10005", "孙七")});
    ASSERT_TRUE(next);
    EXPECT_EQ(next->comparison.base, lastComplete);
    EXPECT_EQ(next->comparison.counts, (ChangeCounts{1, 1, 0}));
}

// What came of a read is kept at best: a store that cannot take it says why and stays as it was.
TEST_F(HistoryQueriesTest, AReadThatCannotBeKeptSaysWhyAndLeavesTheStoreAsItWas) {
    const struct {
        const char* what;
        const char* otherProgram;  // what another program did to the store first
        bool holdsTheLock;
        std::string problem;
    } cases[] = {
        {"locked", "BEGIN IMMEDIATE", true,
         "成员历史没有记下这次提取：成员历史文件正被另一个程序使用"},
        {"newer", "PRAGMA user_version = 7", false,
         "成员历史没有记下这次提取：成员历史文件是更新版本的程序写的"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder other;
        MemberHistory its(other.str());
        ASSERT_TRUE(its.saveRun("1", "群", day(1), {member("10001", "张三")}));
        const fs::path file = other.path() / pathFromUtf8(kHistoryFileName);
        OtherConnection program(file);
        ASSERT_TRUE(program.exec(c.otherProgram));
        const std::string bytes = readBytes(file);
        const Result<LatestReadKept> kept =
            keepLatestRead(other.str(), "1", "群", day(2), outcome(ReadOutcome::Kind::Stopped),
                           HistoryOptions{.busyTimeoutMs = 0});
        ASSERT_FALSE(kept);
        EXPECT_EQ(latestReadProblem(kept), c.problem);
        EXPECT_EQ(readBytes(file), bytes);
        if (c.holdsTheLock) {
            ASSERT_TRUE(program.exec("ROLLBACK"));
            EXPECT_TRUE(latestReads(other.str())->empty());
        }
    }
}

// A damaged store is set aside whole, as a save of a run sets it aside, and the read starts a new
// store; it holds no run, so neither does it hold the read, which no row could show.
TEST(LatestReadOfADamagedStore, SetsItAsideAndStartsANewStoreWithTheReadAlone) {
    TempFolder folder;
    const fs::path store = folder.path() / pathFromUtf8(kHistoryFileName);
    const std::string garbage(5000, '\x5a');
    writeBytes(store, garbage);
    const Result<LatestReadKept> kept =
        keepLatestRead(folder.str(), "1", "群", day(2), outcome(ReadOutcome::Kind::CutShort));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->setAsideAs, "成员历史.sqlite.损坏-20240302-1200");
    EXPECT_EQ(readBytes(folder.path() / pathFromUtf8("成员历史.sqlite.损坏-20240302-1200")),
              garbage);
    EXPECT_EQ(latestReadProblem(kept),
              "成员历史文件已损坏，已改名为“成员历史.sqlite.损坏-20240302-1200”留存，新的成员历史从"
              "下一次完整提取开始记录。");
    EXPECT_TRUE(MemberHistory(folder.str()).groups()->empty());
    EXPECT_TRUE(latestReads(folder.str())->empty());
}

// A store that today's program wrote before the spans' layout changed: version 2.
class Version2StoreTest : public HistoryQueriesTest {
protected:
    void SetUp() override {
        HistoryQueriesTest::SetUp();
        before = factsOf(history);
        OtherConnection older(store());
        putBackVersion2Layout(older);
    }
    std::string version() {
        OtherConnection look(store());
        return look.rows("PRAGMA user_version").at(0);
    }

    StoreFacts before;
};

TEST_F(Version2StoreTest, IsUpgradedInPlaceWithEveryFactKeptAndGoesOn) {
    const StoreFacts after = factsOf(history);
    EXPECT_EQ(version(), "4");
    EXPECT_EQ(after.groups.size(), 2u);
    EXPECT_EQ(after.groups[0].runs, before.groups[0].runs);
    EXPECT_EQ(after.groups[1].runs, before.groups[1].runs);
    EXPECT_EQ(after.figures, before.figures);
    EXPECT_EQ(after.histories, before.histories);
    EXPECT_EQ(after.members, before.members);
    EXPECT_EQ(after.stays, before.stays);
    EXPECT_EQ(after.named, before.named);
    EXPECT_EQ(after.stays.size(), 6u);

    // The next run is compared with the last one before the upgrade.
    const Result<SavedRun> next = history.saveRun(
        "318420917", "读书会", day(6),
        {member("10001", "张三", "老张"), member("10003", "王五", "", "2020/01/01", "2024/03/03"),
         member("10005", "孙七")});
    ASSERT_TRUE(next);
    EXPECT_EQ(next->comparison.counts, (ChangeCounts{1, 1, 0}));
    EXPECT_EQ(next->comparison.base, before.groups[1].runs.back());
    EXPECT_EQ(found("孙七"), (Strings{"10005 读书会 06-06"}));
}

// A number the page gave in another form than the usual one is kept as the text it was, both in
// the spans and in the names, and found as that text only.
TEST_F(Version2StoreTest, KeepsANumberWrittenOtherwiseAsItsText) {
    {
        OtherConnection older(store());
        ASSERT_TRUE(older.exec("UPDATE spans SET number = '010003' WHERE number = '10003'"));
        ASSERT_TRUE(older.exec("UPDATE names SET number = '010003' WHERE number = '10003'"));
    }
    EXPECT_EQ(found("010003"), (Strings{"010003 读书会 01-04"}));
    EXPECT_EQ(found("王五"), (Strings{"010003 读书会 01-04"}));
    EXPECT_TRUE(found("10003").empty());
    OtherConnection look(store());
    EXPECT_EQ(look.rows("SELECT DISTINCT typeof(number) FROM spans ORDER BY 1"),
              (Strings{"integer", "text"}));
    EXPECT_EQ(look.rows("SELECT number FROM names WHERE typeof(number) = 'text'"),
              (Strings{"010003"}));
}

// A store that today's program wrote before it kept the reads: version 3.
class Version3StoreTest : public HistoryQueriesTest {
protected:
    void SetUp() override {
        HistoryQueriesTest::SetUp();
        before = factsOf(history);
        OtherConnection older(store());
        putBackVersion3Layout(older);
    }
    std::string version() {
        OtherConnection look(store());
        return look.rows("PRAGMA user_version").at(0);
    }

    StoreFacts before;
};

// The first read upgrades it in place: every fact is kept, no read was, and the overview takes
// each group's latest run for its latest read.
TEST_F(Version3StoreTest, IsUpgradedOnTheFirstReadWithEveryFactKept) {
    expectTheSame(factsOf(history), before);
    EXPECT_EQ(version(), "4");
    EXPECT_TRUE(latestReads(folder.str())->empty());
    const Result<std::vector<GroupRecord>> records = readGroupRecords(history);
    ASSERT_TRUE(records);
    const std::vector<OverviewRow> rows = overviewRows(*records, timeOf(6), {});
    ASSERT_EQ(rows.size(), 2u);
    for (const OverviewRow& row : rows) {
        EXPECT_EQ(row.result, "完整") << row.number;
    }
    EXPECT_EQ(rows[1].latestTime, timeOf(4));
}

TEST_F(Version3StoreTest, IsUpgradedByKeepingAReadInTheSameTransaction) {
    ReadOutcome refused = outcome(ReadOutcome::Kind::Refused);
    refused.refusal = ReadOutcome::Refusal::Other;
    refused.errorCode = 11;
    EXPECT_TRUE(keepLatestRead(folder.str(), "318420917", "读书会", day(6), refused));
    EXPECT_EQ(version(), "4");
    expectTheSame(factsOf(history), before);
    const Result<std::vector<LatestRead>> reads = latestReads(folder.str());
    ASSERT_TRUE(reads);
    ASSERT_EQ(reads->size(), 1u);
    EXPECT_EQ(reads->at(0), (LatestRead{"318420917", "读书会", timeOf(6), refused,
                                        before.groups[1].runs.back().id}));
    const Result<std::vector<GroupRecord>> records = readGroupRecords(history);
    ASSERT_TRUE(records);
    EXPECT_EQ(overviewRows(*records, timeOf(6), {})[1].result, "被拒绝：服务器拒绝了读取（ec=11）");
}
