// The overview of every group, the report of a span, the report after scheduled rounds and
// `orvanta --report`, on real SQLite files.
#include <gtest/gtest.h>

#include "members/GroupRoles.h"

#include <fstream>

#include "core/TempFolder.h"
#include "fakes/FakeClock.h"
#include "history/GroupOverview.h"
#include "history/GroupRecords.h"
#include "history/MemberHistory.h"
#include "history/MemberReport.h"
#include "history/ReportCommand.h"
#include "history/ReportWriting.h"
#include "history/RunRecordsOnDisk.h"
#include "platform/FilePath.h"
#include "platform/LocalTime.h"
#include "results/ResultStore.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

std::tm march(int day, int hour = 12) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = day;
    when.tm_hour = hour;
    return when;
}

SnapshotMember member(std::string number, std::string card = "",
                      std::string lastSpoke = "2024/03/01", std::string joined = "2020/01/01",
                      std::string role = "成员") {
    return {std::move(number), "昵称" + number,      std::move(card),
            std::move(joined), std::move(lastSpoke), "",
            std::move(role)};
}

Strings numbersOf(const GroupOverlap& overlap) {
    return overlap.numbers;
}

// Three groups that share members. 读书会 (111): 4 leaves and 5 joins on the 20th, 2 takes a card
// the same day, 3 leaves and 6 and 7 join on the 28th; its owner 1 never spoke, 6 has not spoken
// for over a year and 7 joined a week before. 摄影 (222): 2 leaves and 9 joins on the 27th.
// 跑步 (333): first read on the 25th, where 8 never spoke.
class OverviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        save("111", "读书会", 1,
             {member("1", "", "-", "2020/01/01", "群主"), member("2"), member("3"), member("4")});
        save("222", "摄影", 1, {member("1"), member("2"), member("8")});
        save("111", "读书会", 20,
             {member("1", "", "-", "2020/01/01", "群主"), member("2", "老二"), member("3"),
              member("5")});
        save("333", "跑步", 25, {member("1"), member("5"), member("8", "", "-")});
        save("222", "摄影", 27, {member("1"), member("8"), member("9")});
        save("111", "读书会", 28,
             {member("1", "", "-", "2020/01/01", "群主"), member("2", "老二"), member("5"),
              member("6", "", "2023/01/01"), member("7", "", "-", "2024/03/20")});
    }

    void save(const std::string& number, const std::string& name, int day,
              const MemberSnapshot& members) {
        ASSERT_TRUE(history.saveRun(number, name, march(day), members));
    }

    TempFolder folder;
    MemberHistory history{folder.str()};
};

TEST_F(OverviewTest, EachGroupsRowCountsItsChangesJoinsLeavesAndQuietMembers) {
    // The roles the service's group list gave last; the third group it did not name.
    GroupRoles roles;
    roles.learn({{"111", "读书会", GroupRole::Created}, {"222", "摄影", GroupRole::Joined}});
    ASSERT_TRUE(roles.save(folder.str()));
    const Result<std::vector<GroupRecord>> records = readGroupRecords(history);
    ASSERT_TRUE(records);
    const std::vector<OverviewRow> rows = overviewRows(*records, "2024-03-30 12:00:00", {});
    ASSERT_EQ(rows.size(), 3u);
    // By name: 摄影, 读书会, 跑步.
    const struct {
        std::string number;
        int members;
        std::optional<int> change7;
        int joined7;
        int left7;
        int quiet;
        std::string role;
    } expected[] = {
        // The run of the 1st is the latest at least 7 days back; none is 30 days back.
        {"222", 3, 0, 1, 1, 0, "我加入的"},
        {"111", 5, 1, 2, 1, 1, "我创建的"},
        // First read 5 days ago: no change over 7 days, and its first run has no joins.
        {"333", 3, std::nullopt, 0, 0, 1, ""},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].number);
        EXPECT_EQ(rows[i].number, expected[i].number);
        EXPECT_EQ(rows[i].members, expected[i].members);
        EXPECT_EQ(rows[i].change7, expected[i].change7);
        EXPECT_EQ(rows[i].change30, std::nullopt);
        EXPECT_EQ(rows[i].joined7, expected[i].joined7);
        EXPECT_EQ(rows[i].left7, expected[i].left7);
        EXPECT_EQ(rows[i].quiet, expected[i].quiet);
        EXPECT_EQ(rows[i].role, expected[i].role);
    }
    EXPECT_EQ(rows[1].latestTime, "2024-03-28 12:00:00");
    // A month later every group has a run 30 days back, and nothing changed since.
    const std::vector<OverviewRow> later = overviewRows(*records, "2024-04-28 12:00:00", {});
    EXPECT_EQ(later[1].change30, 0);
    EXPECT_EQ(later[1].joined7, 0);
    // Stricter settings list fewer: 6 has not spoken for 452 days.
    EXPECT_EQ(overviewRows(*records, "2024-03-30 12:00:00", {500, 30})[1].quiet, 0);
}

TEST_F(OverviewTest, PeopleAreCountedOnceAndTheLargestOverlapsComeFirst) {
    const Result<std::vector<GroupRecord>> records = readGroupRecords(history);
    ASSERT_TRUE(records);
    const PeopleFigures people = peopleAcross(*records);
    // 1, 2, 5, 6, 7, 8, 9; of them 1 is in all three, 5 and 8 in two.
    EXPECT_EQ(people.distinct, 7u);
    EXPECT_EQ(people.inSeveral, 3u);
    ASSERT_EQ(people.largest.size(), 3u);
    EXPECT_EQ(people.largest[0].numbers.size(), 2u);
    EXPECT_EQ(people.largest[1].numbers.size(), 2u);
    EXPECT_EQ(numbersOf(people.largest[2]), (Strings{"1"}));
    // 摄影 and 跑步 share 1 and 8; 读书会 and 跑步 share 1 and 5.
    EXPECT_EQ(overlapText(people.largest[0], *records), "摄影(222) 与 跑步(333)：共同成员2人");
    EXPECT_EQ(numbersOf(people.largest[0]), (Strings{"1", "8"}));
    EXPECT_EQ(numbersOf(people.largest[1]), (Strings{"1", "5"}));
    EXPECT_EQ(peopleAcross(*records, 1).largest.size(), 1u);
}

// The span begins between the runs of the 1st and the 20th and ends between those of the 27th and
// the 28th: the 20th's and the 27th's changes count, each against the run before, the 28th's not.
TEST_F(OverviewTest, AReportOfASpanWhoseEdgesFallBetweenRuns) {
    const ReportSpan span{"2024-03-10 08:00:00", "2024-03-27 18:00:00"};
    const Result<std::vector<GroupChanges>> groups = readGroupChanges(history, span.from, span.to);
    ASSERT_TRUE(groups);
    // Only the runs within the span come with their changes, the same as the whole history's.
    for (const GroupChanges& group : *groups) {
        const std::vector<RunChanges> whole = history.groupHistory(group.record.number).value();
        ASSERT_EQ(group.history.size(), whole.size());
        for (std::size_t r = 0; r < whole.size(); ++r) {
            const std::string& time = whole[r].figures.run.time;
            EXPECT_EQ(group.history[r].figures, whole[r].figures);
            EXPECT_EQ(group.history[r].changes, time > span.from && time <= span.to
                                                    ? whole[r].changes
                                                    : std::vector<MemberChange>())
                << group.record.number << " at " << time;
        }
    }
    const MemberReport report = memberReport(*groups, span, {});
    ASSERT_EQ(report.rows.size(), 3u);
    EXPECT_EQ(report.rows[0].number, "222");
    EXPECT_EQ(report.rows[0].membersAtStart, 3);
    EXPECT_EQ(report.rows[0].membersAtEnd, 3);
    EXPECT_EQ(report.rows[0].counts, (ChangeCounts{1, 1, 0, 0}));
    EXPECT_EQ(report.rows[1].number, "111");
    EXPECT_EQ(report.rows[1].membersAtStart, 4);
    EXPECT_EQ(report.rows[1].membersAtEnd, 4);
    EXPECT_EQ(report.rows[1].runs, 1);
    EXPECT_EQ(report.rows[1].counts, (ChangeCounts{1, 1, 1, 0}));
    // 跑步 had no run before the span: its first run is in it, and compared with nothing.
    EXPECT_EQ(report.rows[2].membersAtStart, std::nullopt);
    EXPECT_EQ(report.rows[2].membersAtEnd, 3);
    EXPECT_EQ(report.rows[2].counts, (ChangeCounts{}));
    EXPECT_EQ(report.totals, (ChangeCounts{2, 2, 1, 0}));

    Strings changes;
    for (const ReportChange& change : report.changes) {
        const SnapshotMember& who = change.change.kind == MemberChange::Kind::Left
                                        ? change.change.before
                                        : change.change.after;
        changes.push_back(change.time.substr(8, 2) + " " + change.groupNumber + " " +
                          changeKindText(change.change.kind) + " " + who.number);
    }
    EXPECT_EQ(changes, (Strings{"27 222 新加入 9", "27 222 退出 2", "20 111 新加入 5",
                                "20 111 退出 4", "20 111 改名 2"}));
    // The quiet members are those of now, whatever the span: 6 in 读书会 and 8 in 跑步.
    ASSERT_EQ(report.quiet.size(), 2u);
    EXPECT_EQ(report.quiet[0].member.member.number, "6");
    EXPECT_EQ(report.quiet[1].member.member.number, "8");
    EXPECT_EQ(memberReportFileName(span), "成员报告 2024-03-10 0800–2024-03-27 1800.xlsx");
    EXPECT_EQ(memberReportSummary(report),
              "成员报告（2024-03-10 08:00 至 2024-03-27 18:00）：3个群，新加入2人，退出2人，"
              "群名片或昵称改变1人，身份改变0人；现在不活跃的成员2人。");
    EXPECT_EQ(reportChangesTable(report).members.size(), 5u);
    EXPECT_EQ(reportQuietTable(report).headings.front(), "群");
}

TEST(ReportSchedule, AReportIsDueOncePerWeekOrOnceTheDaysHavePassed) {
    using Every = ReportSchedule::Every;
    const struct {
        ReportSchedule schedule;
        std::optional<std::string> lastTo;
        std::string now;
        std::optional<ReportSpan> due;
    } cases[] = {
        {{Every::Never, 7}, std::nullopt, "2024-03-27 09:00:00", std::nullopt},
        // The first report covers the week before.
        {{Every::Week, 7},
         std::nullopt,
         "2024-03-27 09:00:00",
         ReportSpan{"2024-03-20 09:00:00", "2024-03-27 09:00:00"}},
        // Monday the 25th to Sunday the 31st is one week.
        {{Every::Week, 7}, "2024-03-25 00:10:00", "2024-03-31 23:50:00", std::nullopt},
        {{Every::Week, 7},
         "2024-03-31 23:50:00",
         "2024-04-01 00:10:00",
         ReportSpan{"2024-03-31 23:50:00", "2024-04-01 00:10:00"}},
        {{Every::Days, 3}, "2024-03-25 09:00:00", "2024-03-28 08:59:00", std::nullopt},
        {{Every::Days, 3},
         "2024-03-25 09:00:00",
         "2024-03-28 09:00:00",
         ReportSpan{"2024-03-25 09:00:00", "2024-03-28 09:00:00"}},
        // Over a month's end and a leap day.
        {{Every::Days, 2},
         std::nullopt,
         "2024-03-01 10:00:00",
         ReportSpan{"2024-02-28 10:00:00", "2024-03-01 10:00:00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(dueReport(c.schedule, c.lastTo, c.now), c.due);
    }
}

// Monday 2024-03-25 at noon, UTC: a Monday in any time zone within eleven hours of it.
constexpr std::time_t kMondayNoon = 1711368000;
constexpr std::int64_t kDayMs = 86'400'000;

TEST_F(OverviewTest, TheWeeklyReportOnTheTestClockIsWrittenOncePerWeek) {
    FakeClock clock;
    clock.wallStart = kMondayNoon;
    const ReportSchedule weekly{ReportSchedule::Every::Week, 7};
    const auto round = [&] {
        return writeScheduledReport(folder.str(), weekly, localTime(clock.wallTime()));
    };
    const std::string first = round();
    EXPECT_NE(first.find("报告："), std::string::npos) << first;
    // Wednesday and Sunday of the same week: nothing more.
    clock.advance(2 * kDayMs);
    EXPECT_EQ(round(), "");
    clock.advance(4 * kDayMs);
    EXPECT_EQ(round(), "");
    // The next Monday: the span since the first report.
    clock.advance(kDayMs);
    const std::string second = round();
    EXPECT_NE(second.find("报告："), std::string::npos) << second;
    const std::vector<std::string> reports =
        latestReports(pathFromUtf8(joinUnder(folder.str(), kDetailsFolder)));
    ASSERT_EQ(reports.size(), 2u);
    const std::string firstEnd = historyTimeText(localTime(kMondayNoon));
    EXPECT_EQ(reports[0].substr(0, 13 + 15), "成员报告 " + firstEnd.substr(0, 10) + " " +
                                                 firstEnd.substr(11, 2) + firstEnd.substr(14, 2));
    EXPECT_EQ(lastScheduledReportEnd(folder.path()),
              historyTimeText(localTime(kMondayNoon + 7 * 86400)));
}

ReadOutcome outcome(ReadOutcome::Kind kind) {
    ReadOutcome read;
    read.kind = kind;
    return read;
}

// 读书会 read an hour after another, as the run keeps its reads: each row says when the group was
// last read and whether that read worked, and the members and changes stay those of its latest
// complete run. A read that did not work goes into neither the runs nor the other groups' rows,
// and a group without a complete run is not listed.
TEST_F(OverviewTest, EachRowSaysWhenItsGroupWasLastReadAndWhetherThatReadWorked) {
    FakeClock clock;
    clock.wallStart = kMondayNoon + 7 * 86400;
    RunRecordsOnDisk records(folder.str());
    const ResultTarget group{folder.str(), NameForm::GroupNamed, "读书会", "111"};
    MemberSnapshot members = {member("1", "", "-", "2020/01/01", "群主"), member("2", "老二"),
                              member("5"), member("6", "", "2023/01/01"),
                              member("7", "", "-", "2024/03/20")};
    const MemberSnapshot more = [&] {
        MemberSnapshot all = members;
        all.push_back(member("10"));
        return all;
    }();
    ReadOutcome refused = outcome(ReadOutcome::Kind::Refused);
    refused.refusal = ReadOutcome::Refusal::OwnersAndAdminsOnly;
    ReadOutcome cutShort = outcome(ReadOutcome::Kind::CutShort);
    cutShort.membersRead = 120;
    cutShort.membersShown = 300;
    ReadOutcome stopped = outcome(ReadOutcome::Kind::Stopped);
    stopped.stop = ReadOutcome::Stop::WindowClosed;
    const struct {
        const char* what;
        ReadOutcome read;
        const MemberSnapshot* run;  // the members of a complete run, or none
        bool readKept;
        std::string result;
    } steps[] = {
        {"complete", {}, &members, true, "完整"},
        {"refused", refused, nullptr, true, "被拒绝：只有群主和管理员能查看成员"},
        {"cut short", cutShort, nullptr, true, "不完整：读到120人，共300人"},
        {"complete again", {}, &more, true, "完整"},
        {"stopped", stopped, nullptr, true, "中途停止：窗口已关闭"},
        // The run went into the history and its read did not: the run is the later read.
        {"complete, its read not kept", {}, &more, false, "完整"},
    };
    // The row of 读书会, and every row.
    std::vector<OverviewRow> rows;
    const auto rowOfTheGroup = [&] {
        const Result<std::vector<GroupRecord>> read = readGroupRecords(history);
        EXPECT_TRUE(read);
        rows = read ? overviewRows(*read, historyTimeText(localTime(clock.wallTime())), {})
                    : std::vector<OverviewRow>();
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [](const OverviewRow& row) { return row.number == "111"; });
        return found == rows.end() ? OverviewRow{} : *found;
    };
    const std::vector<OverviewRow> before = [&] {
        rowOfTheGroup();
        return rows;
    }();
    // A group that was never read complete.
    ASSERT_EQ(records.keepLatestRead({folder.str(), NameForm::GroupNamed, "四班", "444"},
                                     localTime(clock.wallTime()), refused),
              "");
    OverviewRow afterRun;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        clock.advance(3'600'000);
        const std::tm now = localTime(clock.wallTime());
        if (step.run) {
            ASSERT_TRUE(records.keepInHistory(group, now, *step.run).saved);
        }
        if (step.readKept) {
            ASSERT_EQ(records.keepLatestRead(group, now, step.read), "");
        }
        const OverviewRow row = rowOfTheGroup();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(row.result, step.result);
        EXPECT_EQ(row.latestTime, historyTimeText(now));
        EXPECT_EQ(overviewCells(row)[4], step.result);
        if (step.run) {
            EXPECT_EQ(row.members, static_cast<int>(step.run->size()));
            afterRun = row;
        } else {
            // Only the read's time and result differ from the row after the complete run.
            OverviewRow expected = afterRun;
            expected.latestTime = historyTimeText(now);
            expected.result = step.result;
            EXPECT_EQ(row, expected);
        }
        // The other groups' rows stay as they were.
        EXPECT_EQ(rows[0], before[0]);
        EXPECT_EQ(rows[2], before[2]);
        // The report's overview names the same read.
        const std::string to = historyTimeText(now);
        const Result<std::vector<GroupChanges>> changes =
            readGroupChanges(history, daysBefore(to, 7), to);
        ASSERT_TRUE(changes);
        const MemberReport report = memberReport(*changes, {daysBefore(to, 7), to}, {});
        ASSERT_EQ(report.rows.size(), 3u);
        EXPECT_EQ(report.rows[1].latestRead, (ReadShown{historyTimeText(now), step.result}));
        EXPECT_EQ(spanRowsTable(report).members[1][4].text, step.result);
    }
    EXPECT_EQ(history.runFigures("111")->size(), 6u);
}

TEST(ReportCommand, PrintsTheSummaryAndPathWithItsExitCodes) {
    FakeClock clock;
    clock.wallStart = kMondayNoon;
    Strings printed;
    const auto print = [&printed](const std::string& line) { printed.push_back(line); };

    TempFolder folder;
    EXPECT_EQ(ReportCommand::run(folder.str(), 7, clock, print), ReportCommand::kCouldNotStart);
    EXPECT_EQ(printed, (Strings{"还没有成员历史：完整提取过群以后才能写成员报告。"}));

    MemberHistory history(folder.str());
    ASSERT_TRUE(history.saveRun("111", "读书会", localTime(kMondayNoon - 86400), {member("1")}));
    printed.clear();
    EXPECT_EQ(ReportCommand::run(folder.str(), 7, clock, print), ReportCommand::kWritten);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_TRUE(printed[0].starts_with("成员报告（")) << printed[0];
    ASSERT_TRUE(printed[1].starts_with("报告：")) << printed[1];
    EXPECT_TRUE(fs::is_regular_file(pathFromUtf8(printed[1].substr(std::string("报告：").size()))));

    // A details folder that is a file cannot take the workbook.
    TempFolder blocked;
    MemberHistory other(blocked.str());
    ASSERT_TRUE(other.saveRun("111", "读书会", localTime(kMondayNoon), {member("1")}));
    std::ofstream(pathFromUtf8(joinUnder(blocked.str(), kDetailsFolder))) << "x";
    printed.clear();
    EXPECT_EQ(ReportCommand::run(blocked.str(), 7, clock, print), ReportCommand::kNotWritten);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(printed[0].starts_with("成员报告未能写入：")) << printed[0];

    // A store that is no SQLite file cannot be read.
    TempFolder damaged;
    std::ofstream(pathFromUtf8(joinUnder(damaged.str(), kHistoryFileName)))
        << std::string(8192, 'x');
    printed.clear();
    EXPECT_EQ(ReportCommand::run(damaged.str(), 7, clock, print), ReportCommand::kNotWritten);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(printed[0].starts_with("成员报告未能写入：")) << printed[0];
}

}  // namespace
