// The membership history on a real SQLite file in a fresh folder.
#include "history/MemberHistory.h"

#include <gtest/gtest.h>

#include <functional>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "core/SmallDisk.h"
#include "core/TempFolder.h"
#include "history/OtherConnection.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

std::tm at(int year, int month, int day, int hour, int minute) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    return when;
}

SnapshotMember member(std::string number, std::string nick, std::string card = "",
                      std::string lastSpoke = "2024/01/01") {
    return {std::move(number),
            std::move(nick),
            std::move(card),
            "2020/01/01",
            std::move(lastSpoke),
            "冒泡(10)",
            ""};
}

MemberSnapshot numbered(int count, const std::string& prefix = "成员") {
    MemberSnapshot members;
    for (int i = 0; i < count; ++i) {
        members.push_back(member(std::to_string(100000 + i), prefix + std::to_string(i)));
    }
    return members;
}

// The kind of a failed result's error; nothing for a good result.
template <typename T>
std::optional<HistoryError> kindOf(const Result<T>& result) {
    return result ? std::nullopt : historyErrorOf(result.error());
}

Strings numbersOf(const MemberSnapshot& members) {
    Strings numbers;
    for (const SnapshotMember& m : members) {
        numbers.push_back(m.number);
    }
    return numbers;
}

class MemberHistoryTest : public ::testing::Test {
protected:
    fs::path store() const { return folder.path() / pathFromUtf8(kHistoryFileName); }
    Result<SavedRun> save(const MemberSnapshot& members, int day,
                          const std::string& name = "读书会") {
        return history.saveRun("318420917", name, at(2024, 3, day, 12, 0), members);
    }

    TempFolder folder;
    MemberHistory history{folder.str(), HistoryOptions{.busyTimeoutMs = 0}};
};

}  // namespace

TEST_F(MemberHistoryTest, KeepsEachMembersValuesAsSpansOfRunsAndComparesWithThePreviousRun) {
    const SnapshotMember zhang = member("10001", "张三", "三哥");
    const SnapshotMember li = member("10002", "李四");
    const SnapshotMember wang = member("10003", "王五");
    const SnapshotMember zhao = member("10004", "赵六");
    const MemberSnapshot run1 = {zhang, li, wang};
    const MemberSnapshot run3 = {member("10001", "张三", "老张"), wang, zhao};

    const Result<SavedRun> first = save(run1, 1);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->setAsideAs);
    EXPECT_FALSE(first->comparison.base);
    EXPECT_TRUE(first->comparison.changes.empty());

    const Result<SavedRun> second = save(run1, 2);
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->comparison.base);
    EXPECT_EQ(second->comparison.base, first->run);
    EXPECT_EQ(second->comparison.base->time, "2024-03-01 12:00:00");
    EXPECT_EQ(second->comparison.counts, (ChangeCounts{0, 0, 0}));

    // compareWithLatestRun reads what saveRun will find, before anything is written.
    const Result<HistoryComparison> ahead = history.compareWithLatestRun("318420917", run3);
    const Result<SavedRun> third = save(run3, 3);
    EXPECT_EQ(third->comparison.base, second->run);
    EXPECT_EQ(third->comparison.counts, (ChangeCounts{1, 1, 1}));
    ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->base, third->comparison.base);
    EXPECT_EQ(ahead->counts, third->comparison.counts);
    EXPECT_EQ(ahead->changes, third->comparison.changes);
    EXPECT_EQ(third->comparison.changes,
              (std::vector<MemberChange>{{MemberChange::Kind::Joined, {}, zhao},
                                         {MemberChange::Kind::Left, li, {}},
                                         {MemberChange::Kind::Renamed, zhang, run3[0]}}));
    const Result<SavedRun> fourth = save(run3, 4);

    // An unchanged run adds no span; a changed value closes one span and opens another.
    OtherConnection look(store());
    const std::string r1 = std::to_string(first->run.id), r3 = std::to_string(third->run.id);
    EXPECT_EQ(
        look.rows("SELECT number, card, first_run, until_run FROM spans ORDER BY first_run, seq"),
        (Strings{"10001|三哥|" + r1 + "|" + r3, "10002||" + r1 + "|" + r3, "10003||" + r1 + "|-",
                 "10001|老张|" + r3 + "|-", "10004||" + r3 + "|-"}));
    EXPECT_EQ(look.rows("PRAGMA journal_mode"), Strings{"wal"});

    EXPECT_EQ(history.membersOf(first->run.id).value(), run1);
    EXPECT_EQ(history.membersOf(second->run.id).value(), run1);
    EXPECT_EQ(numbersOf(history.membersOf(fourth->run.id).value()),
              (Strings{"10003", "10001", "10004"}));
    const Result<HistoryComparison> across = history.changesBetween(first->run.id, fourth->run.id);
    ASSERT_TRUE(across);
    EXPECT_EQ(across->changes, third->comparison.changes);
    EXPECT_EQ(across->base, first->run);
    const Result<HistoryComparison> back = history.changesBetween(fourth->run.id, second->run.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(countChanges(back->changes), (ChangeCounts{1, 1, 1}));
    EXPECT_TRUE(history.changesBetween(second->run.id, second->run.id)->changes.empty());
}

TEST_F(MemberHistoryTest, AMemberWhoLeftAndCameBackHasTwoSpansAndIsMissingBetween) {
    const SnapshotMember zhang = member("10001", "张三");
    const SnapshotMember li = member("10002", "李四");
    const Result<SavedRun> first = save({zhang, li}, 1);
    const Result<SavedRun> gone = save({li}, 2);
    const Result<SavedRun> back = save({li, zhang}, 3);
    EXPECT_EQ(countChanges(gone->comparison.changes), (ChangeCounts{0, 1, 0}));
    EXPECT_EQ(countChanges(back->comparison.changes), (ChangeCounts{1, 0, 0}));
    EXPECT_EQ(numbersOf(history.membersOf(gone->run.id).value()), Strings{"10002"});
    EXPECT_EQ(numbersOf(history.membersOf(back->run.id).value()), (Strings{"10002", "10001"}));
    EXPECT_TRUE(history.changesBetween(first->run.id, back->run.id)->changes.empty());
    OtherConnection look(store());
    EXPECT_EQ(look.rows("SELECT count(*) FROM spans WHERE number = 10001"), Strings{"2"});
}

TEST_F(MemberHistoryTest, ANewLastMessageIsKeptAsANewSpanButIsNoChange) {
    const Result<SavedRun> first = save({member("10001", "张三", "", "2024/01/01")}, 1);
    const Result<SavedRun> spoke = save({member("10001", "张三", "", "2024/03/02")}, 2);
    EXPECT_TRUE(spoke->comparison.changes.empty());
    EXPECT_TRUE(history.changesBetween(first->run.id, spoke->run.id)->changes.empty());
    EXPECT_EQ(history.membersOf(first->run.id)->at(0).lastSpoke, "2024/01/01");
    EXPECT_EQ(history.membersOf(spoke->run.id)->at(0).lastSpoke, "2024/03/02");
}

// The store keeps a member's role in the column it always had, which the program filled with
// nothing before it read roles: a store written then opens and goes on, its runs knowing no role,
// so that the first run with roles changes no one's, and later changes of role are changes.
TEST_F(MemberHistoryTest, RolesGoOnFromAStoreThatKnewNone) {
    const auto as = [](SnapshotMember m, std::string role) {
        m.role = std::move(role);
        return m;
    };
    const SnapshotMember zhang = member("10001", "张三");
    const SnapshotMember li = member("10002", "李四");
    const SnapshotMember wang = member("10003", "王五");
    const Result<SavedRun> before = save({zhang, li, wang}, 1);
    const Result<SavedRun> first = save({as(zhang, "群主"), as(li, "管理员"), as(wang, "成员")}, 2);
    ASSERT_TRUE(before && first);
    EXPECT_EQ(first->comparison.counts, (ChangeCounts{0, 0, 0, 0}));
    EXPECT_EQ(history.membersOf(first->run.id)->at(1).role, "管理员");
    EXPECT_EQ(history.membersOf(before->run.id)->at(1).role, "");

    const Result<SavedRun> changed =
        save({as(zhang, "群主"), as(li, "成员"), as(wang, "管理员")}, 3);
    EXPECT_EQ(changed->comparison.counts, (ChangeCounts{0, 0, 0, 2}));
    ASSERT_EQ(changed->comparison.changes.size(), 2u);
    EXPECT_EQ(changeText(changed->comparison.changes[0]), "不再是管理员");
    EXPECT_EQ(changeText(changed->comparison.changes[1]), "成为管理员");
    EXPECT_EQ(history.changesBetween(first->run.id, changed->run.id)->counts.roles, 2);
    EXPECT_EQ(history.changesBetween(before->run.id, changed->run.id)->counts.roles, 0);
    // A run read from the page's table alone knows no role either.
    EXPECT_EQ(save({zhang, li, wang}, 4)->comparison.counts, (ChangeCounts{0, 0, 0, 0}));
}

TEST_F(MemberHistoryTest, ANumberSeenTwiceInARunIsSavedOnceWithItsFirstRow) {
    const Result<SavedRun> saved = save(
        {member("10001", "张三", "第一"), member("10002", "李四"), member("10001", "张三", "第二")},
        1);
    EXPECT_EQ(saved->run.membersRead, 2);
    EXPECT_EQ(history.membersOf(saved->run.id).value(),
              (MemberSnapshot{member("10001", "张三", "第一"), member("10002", "李四")}));
}

TEST_F(MemberHistoryTest, ListsEachGroupWithItsRuns) {
    // Reading a history that does not exist yet makes no file.
    ASSERT_TRUE(history.groups());
    EXPECT_TRUE(history.groups()->empty());
    ASSERT_TRUE(history.compareWithLatestRun("1", numbered(2)));
    EXPECT_FALSE(history.compareWithLatestRun("1", numbered(2))->base);
    EXPECT_EQ(kindOf(history.changesBetween(1, 2)), HistoryError::NoHistory);
    EXPECT_FALSE(fs::exists(store()));

    ASSERT_TRUE(save(numbered(3), 1, "旧名"));
    ASSERT_TRUE(history.saveRun("880011223", "摄影爱好者", at(2024, 3, 2, 8, 30), numbered(2)));
    ASSERT_TRUE(save(numbered(4), 3, "读书会"));
    const Result<std::vector<HistoryGroup>> listing = history.groups();
    ASSERT_TRUE(listing);
    const std::vector<HistoryGroup>& groups = *listing;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].number, "880011223");
    EXPECT_EQ(groups[1].number, "318420917");
    // A group goes by the name of its latest run; each run keeps its own.
    EXPECT_EQ(groups[1].name, "读书会");
    ASSERT_EQ(groups[1].runs.size(), 2u);
    EXPECT_EQ(groups[1].runs[0].groupName, "旧名");
    EXPECT_EQ(groups[1].runs[0].time, "2024-03-01 12:00:00");
    EXPECT_EQ(groups[1].runs[0].membersRead, 3);
    EXPECT_EQ(groups[1].runs[1].membersRead, 4);
    EXPECT_EQ(groups[0].runs[0].time, "2024-03-02 08:30:00");
    // Runs of two groups are not compared, nor a run the store does not hold.
    EXPECT_EQ(kindOf(history.changesBetween(groups[0].runs[0].id, groups[1].runs[0].id)),
              HistoryError::UnknownRuns);
    EXPECT_EQ(kindOf(history.changesBetween(12345, groups[1].runs[0].id)),
              HistoryError::UnknownRuns);
}

// A run's members, an unknown run's and those of a store that cannot be read are told apart.
TEST_F(MemberHistoryTest, TheMembersOfARunOrWhyThereAreNone) {
    EXPECT_EQ(kindOf(history.membersOf(1)), HistoryError::NoHistory);
    EXPECT_FALSE(fs::exists(store()));
    // A store that holds no tables yet, as a first save that failed may leave, holds no run.
    writeBytes(store(), "");
    EXPECT_EQ(kindOf(history.membersOf(1)), HistoryError::NoHistory);
    fs::remove(store());

    const Result<SavedRun> saved = save(numbered(2), 1);
    ASSERT_TRUE(saved);
    const Result<SavedRun> empty = save({}, 2);
    ASSERT_TRUE(empty);
    EXPECT_EQ(history.membersOf(saved->run.id).value(), numbered(2));
    // A run that saw no one has members too: none.
    ASSERT_TRUE(history.membersOf(empty->run.id));
    EXPECT_TRUE(history.membersOf(empty->run.id)->empty());
    EXPECT_EQ(kindOf(history.membersOf(empty->run.id + 1)), HistoryError::NoSuchRun);

    writeBytes(store(), std::string(3000, '\x01'));
    EXPECT_EQ(kindOf(history.membersOf(saved->run.id)), HistoryError::Damaged);
}

TEST_F(MemberHistoryTest, ALockedStoreSavesNothingAndSaysSo) {
    ASSERT_TRUE(save(numbered(3), 1));
    writeBytes(folder.path() / "读书会群(318420917)成员QQ邮箱.txt", "100000@qq.com\r\n");
    {
        OtherConnection writer(store());
        writer.exec("BEGIN IMMEDIATE");
        writer.exec("UPDATE groups SET name = 'other'");
        const Result<SavedRun> locked = save(numbered(5), 2);
        EXPECT_EQ(kindOf(locked), HistoryError::Locked);
        // Reading goes on while another program writes.
        EXPECT_EQ(history.groups()->at(0).runs.size(), 1u);
        writer.exec("ROLLBACK");
    }
    EXPECT_EQ(history.groups()->at(0).runs.size(), 1u);
    EXPECT_EQ(readBytes(folder.path() / "读书会群(318420917)成员QQ邮箱.txt"), "100000@qq.com\r\n");
    EXPECT_TRUE(save(numbered(5), 3));
}

TEST_F(MemberHistoryTest, ADamagedStoreIsSetAsideAndANewOneStarted) {
    const std::string garbage(5000, '\x5a');
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"garbage bytes", [&] { writeBytes(store(), garbage); }},
        {"a store whose pages were overwritten",
         [&] {
             ASSERT_TRUE(save(numbered(300), 1));
             std::string bytes = readBytes(store());
             ASSERT_GT(bytes.size(), 8192u);
             // Every page but the first, where the header is.
             std::fill(bytes.begin() + 4096, bytes.end(), '\x5a');
             writeBytes(store(), bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder.path());
        fs::create_directory(folder.path());
        writeBytes(folder.path() / "result.txt", "kept");
        c.damage();
        const std::string damaged = readBytes(store());

        const Result<SavedRun> saved = save(numbered(3), 4);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->setAsideAs, "成员历史.sqlite.损坏-20240304-1200");
        EXPECT_EQ(readBytes(folder.path() / pathFromUtf8("成员历史.sqlite.损坏-20240304-1200")),
                  damaged);
        EXPECT_EQ(readBytes(folder.path() / "result.txt"), "kept");
        const Result<std::vector<HistoryGroup>> listing = history.groups();
        ASSERT_TRUE(listing);
        ASSERT_EQ(listing->size(), 1u);
        EXPECT_EQ(listing->at(0).runs.size(), 1u);
        EXPECT_FALSE(saved->comparison.base);
    }

    // Damaged again within the same minute: the first set-aside copy stays as it is.
    writeBytes(store(), garbage);
    const Result<SavedRun> again = save(numbered(3), 4);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->setAsideAs, "成员历史.sqlite.损坏-20240304-1200-2");
    EXPECT_EQ(readBytes(folder.path() / pathFromUtf8("成员历史.sqlite.损坏-20240304-1200-2")),
              garbage);
}

TEST_F(MemberHistoryTest, ADamagedStoreWithEveryNameBesideItTakenStaysAndNothingIsSaved) {
    const std::string garbage(5000, '\x5a');
    writeBytes(store(), garbage);
    const std::string base = "成员历史.sqlite.损坏-20240304-1200";
    writeBytes(folder.path() / pathFromUtf8(base), "taken");
    for (int n = 2; n <= 100; ++n) {
        writeBytes(folder.path() / pathFromUtf8(base + "-" + std::to_string(n)), "taken");
    }

    const Result<SavedRun> saved = save(numbered(3), 4);
    ASSERT_EQ(kindOf(saved), HistoryError::NotSetAside);
    EXPECT_EQ(pathFromUtf8(saved.error().detail), store());
    ASSERT_TRUE(saved.error().cause);
    EXPECT_EQ(saved.error().cause->code, std::errc::file_exists);
    EXPECT_EQ(readBytes(store()), garbage);
    EXPECT_EQ(readBytes(folder.path() / pathFromUtf8(base + "-100")), "taken");
    EXPECT_FALSE(fs::exists(folder.path() / pathFromUtf8(base + "-101")));
}

TEST_F(MemberHistoryTest, ReadingADamagedStoreSaysSoAndLeavesIt) {
    writeBytes(store(), std::string(3000, '\x01'));
    EXPECT_EQ(kindOf(history.groups()), HistoryError::Damaged);
    EXPECT_EQ(kindOf(history.compareWithLatestRun("318420917", numbered(2))),
              HistoryError::Damaged);
    EXPECT_EQ(readBytes(store()), std::string(3000, '\x01'));
}

TEST_F(MemberHistoryTest, AStoreOfANewerProgramIsLeftAsItIs) {
    ASSERT_TRUE(save(numbered(3), 1));
    {
        OtherConnection other(store());
        other.exec("PRAGMA user_version = 7");
    }
    const std::string before = readBytes(store());
    const Result<SavedRun> refused = save(numbered(3), 2);
    EXPECT_EQ(kindOf(refused), HistoryError::Newer);
    EXPECT_EQ(kindOf(history.groups()), HistoryError::Newer);
    EXPECT_EQ(readBytes(store()), before);
}

TEST(MemberHistoryOnAFullDisk, SavesNothingSaysSoAndKeepsTheStoreAndTheFilesAsTheyWere) {
    // With a few pages free the log's index fits and its frames do not; with none, not even
    // the index does.
    for (const int freePages : {0, 2, 12}) {
        SCOPED_TRACE(std::to_string(freePages) + " pages free");
        SmallDisk disk(256);
        if (!disk.mounted()) {
            GTEST_SKIP() << disk.whyNot();
        }
        MemberHistory history(disk.str(), HistoryOptions{.busyTimeoutMs = 0});
        ASSERT_TRUE(history.saveRun("1", "群", at(2024, 3, 1, 12, 0), numbered(20)));
        writeBytes(disk.path() / "result.txt", "kept");
        const fs::path store = disk.path() / pathFromUtf8(kHistoryFileName);
        const std::string before = readBytes(store);
        disk.leaveFree(freePages);

        const Result<SavedRun> full =
            history.saveRun("1", "群", at(2024, 3, 2, 12, 0), numbered(3000, "新"));
        EXPECT_EQ(kindOf(full), HistoryError::Full);
        EXPECT_EQ(readBytes(store), before);
        EXPECT_EQ(readBytes(disk.path() / "result.txt"), "kept");
        if (freePages >= 12) {
            const Result<std::vector<HistoryGroup>> listing = history.groups();
            ASSERT_TRUE(listing);
            ASSERT_EQ(listing->size(), 1u);
            ASSERT_EQ(listing->at(0).runs.size(), 1u);
            EXPECT_EQ(history.membersOf(listing->at(0).runs[0].id).value(), numbered(20));
        } else {
            EXPECT_EQ(kindOf(history.groups()), HistoryError::Full);
        }
    }
}

// The damaged store is renamed, as no room is needed for that, and the new one finds the disk
// full: the run is not saved, and the error keeps the name the damaged store now has.
TEST(MemberHistoryOnAFullDisk, ADamagedStoreIsSetAsideEvenWhenNoNewStoreFits) {
    SmallDisk disk(256);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNot();
    }
    const fs::path store = disk.path() / pathFromUtf8(kHistoryFileName);
    const std::string garbage(5000, '\x5a');
    writeBytes(store, garbage);
    disk.leaveFree(0);
    MemberHistory history(disk.str(), HistoryOptions{.busyTimeoutMs = 0});

    const Result<SavedRun> saved = history.saveRun("1", "群", at(2024, 3, 1, 12, 0), numbered(20));
    ASSERT_EQ(kindOf(saved), HistoryError::NotRestarted);
    EXPECT_EQ(saved.error().detail, "成员历史.sqlite.损坏-20240301-1200");
    ASSERT_TRUE(saved.error().cause);
    EXPECT_EQ(historyErrorOf(*saved.error().cause), HistoryError::Full);
    EXPECT_EQ(readBytes(disk.path() / pathFromUtf8(saved.error().detail)), garbage);
}
