// The batch's control without a window: its start, its end and summary, the schedule's report
// and the command line's lines and exit code, with the scripted page, records in memory and the
// test clock.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/RunFixture.h"
#include "platform/LocalTime.h"
#include "platform/WindowLife.h"
#include "results/ResultStore.h"
#include "run/BatchController.h"

namespace {

using Outcome = BatchGroupResult::Outcome;

// An account of two groups, opened by a click on their chooser entries; the controller's windows
// only note what they were asked to show.
class BatchControllerTest : public RunTest {
protected:
    BatchControllerTest() {
        // A calendar day far from the machine's own, so that the summary's name shows whose
        // time it took.
        clock.wallStart = 1'900'000'000;  // 2030-03-17
        open();
        browser.chooser = {{"111", "一班", "我创建的群"}, {"222", "二班", "我管理的群"}};
        browser.onOpenGroup = [this](const std::string& number) { openPage(number); };
        openPage("111");
        clock.advance(100);
        control = std::make_unique<BatchController>(
            reader->picked(), *run, browser, clock, life, rest,
            BatchController::Setup{folder.str(), kTestMemberPage},
            [this](const std::string& appFolder, const ReportSchedule& schedule,
                   const std::tm& now) {
                reportsAsked.push_back({appFolder, schedule, now});
                // As the real writer, which writes nothing while no report is set.
                return schedule.every == ReportSchedule::Every::Never
                           ? std::string()
                           : std::string("成员报告已写入");
            },
            BatchController::Window{
                .startRun = [this] { run->startCommand(); },
                .showStatus = [this](const std::string& text) { statusLines.push_back(text); },
                .loginLost = [this] { ++loginsLost; },
                .batchOver = [this] { ++batchesOver; },
                .showSummary = [this](const BatchEnding& ending) { summaries.push_back(ending); },
            });
        // The page's events, as the window hands them on.
        browser.onDocumentComplete = [this](const std::string& url) {
            reader->pageCompleted(url);
            control->pageCompleted();
        };
        browser.onServiceAnswer = [this](const ServiceAnswer& answer) {
            run->serviceAnswered(answer);
            control->serviceAnswered(answer);
        };
        browser.onPageUnreachable = [this] { control->pageUnreachable(); };
    }

    void openPage(const std::string& number) {
        const int members = members_.at(number);
        showGroup(number, std::to_string(members));
        browser.titles.groupTit = names_.at(number) + "(" + number + ")";
        MemberRows rows;
        for (int i = 1; i <= members; ++i) {
            rows.push_back({"名" + std::to_string(i), "", number + std::to_string(i)});
        }
        browser.memberRows = rows;
        browser.serviceAnswersFirstMembers(
            number, refusing.contains(number) ? refusing.at(number) : 0, members, members);
    }

    bool command(std::vector<std::string> numbers) {
        return control->runCommand(
            std::move(numbers), [this](const std::string& line) { printed.push_back(line); },
            [this](int code) { exitCode = code; });
    }

    // Where a summary written now goes.
    std::string summaryPathNow() const {
        return joinUnder(joinUnder(folder.str(), kDetailsFolder),
                         batchSummaryFileName(localTime(clock.wallTime())));
    }

    struct ReportAsked {
        std::string appFolder;
        ReportSchedule schedule;
        std::tm now;
    };

    WindowLife life;
    PageRest rest{browser, clock, [this] { return control && control->busy(); }};
    std::unique_ptr<BatchController> control;
    std::map<std::string, int> refusing;
    std::vector<std::string> statusLines;
    std::vector<BatchEnding> summaries;
    std::vector<ReportAsked> reportsAsked;
    int loginsLost = 0;
    int batchesOver = 0;
    std::vector<std::string> printed;
    std::optional<int> exitCode;
    std::map<std::string, int> members_ = {{"111", 5}, {"222", 3}};
    std::map<std::string, std::string> names_ = {{"111", "一班"}, {"222", "二班"}};
};

}  // namespace

// A batch of the windows ends with its summary shown: every group's result, the workbook written
// beside the member details and named after the moment the batch ended on the program's clock,
// and no member report without a schedule.
TEST_F(BatchControllerTest, ABatchEndsWithItsSummaryWrittenAndShown) {
    control->start(browser.chooser, 3);
    EXPECT_TRUE(control->busy());
    EXPECT_EQ(control->batch().pauseMs(), 3000);
    ASSERT_TRUE(clock.advanceUntil([&] { return !summaries.empty(); }, 600'000));
    EXPECT_EQ(batchesOver, 1);
    const BatchEnding& ending = summaries[0];
    ASSERT_EQ(ending.results.size(), 2u);
    for (const BatchGroupResult& result : ending.results) {
        EXPECT_EQ(result.outcome, Outcome::Complete) << result.number << " " << result.reason;
    }
    EXPECT_EQ(ending.summaryPath, summaryPathNow());
    EXPECT_TRUE(std::filesystem::exists(pathFromUtf8(ending.summaryPath)));
    EXPECT_EQ(ending.problem, "");
    EXPECT_EQ(ending.reportLine, "");
    EXPECT_TRUE(reportsAsked.empty());
    EXPECT_FALSE(statusLines.empty());
    EXPECT_FALSE(control->busy());
}

// A summary that cannot be written says why, and the batch still ends with its results.
TEST_F(BatchControllerTest, ASummaryThatCannotBeWrittenSaysWhy) {
    std::filesystem::remove_all(folder.path() / pathFromUtf8(kDetailsFolder));
    control->start({browser.chooser[0]}, 2);
    ASSERT_TRUE(clock.advanceUntil([&] { return !summaries.empty(); }, 600'000));
    EXPECT_NE(summaries[0].problem, "");
    EXPECT_EQ(summaries[0].results.size(), 1u);
}

// After a scheduled round, the member report the saved settings ask for is written at the
// round's end, and its line goes with the summary.
TEST_F(BatchControllerTest, AScheduledRoundWritesTheReportTheSettingsAskFor) {
    BatchSettings settings;
    settings.pauseSeconds = 7;
    settings.report = {ReportSchedule::Every::Days, 3};
    ASSERT_TRUE(control->settings().change([&](BatchSettings& kept) { kept = settings; }));
    control->schedule().repeat({browser.chooser[1]}, 1);
    clock.advance(BatchSchedule::kHourMs);
    EXPECT_TRUE(control->batch().running());
    // The round's pause is the saved one.
    EXPECT_EQ(control->batch().pauseMs(), 7000);
    ASSERT_TRUE(clock.advanceUntil([&] { return !summaries.empty(); }, 600'000));
    EXPECT_EQ(summaries[0].reportLine, "成员报告已写入");
    ASSERT_EQ(reportsAsked.size(), 1u);
    EXPECT_EQ(reportsAsked[0].appFolder, folder.str());
    EXPECT_EQ(reportsAsked[0].schedule, settings.report);
    const std::tm now = localTime(clock.wallTime());
    EXPECT_EQ(reportsAsked[0].now.tm_mday, now.tm_mday);
    EXPECT_EQ(reportsAsked[0].now.tm_year, now.tm_year);
}

// The command line's batch gets its lines and its exit code, and no summary window; the summary
// is still written where its last line says.
TEST_F(BatchControllerTest, TheCommandLineGetsItsLinesAndExitCode) {
    ASSERT_TRUE(command({"222", "111"}));
    EXPECT_TRUE(control->commandGoing());
    ASSERT_TRUE(clock.advanceUntil([&] { return exitCode.has_value(); }, 600'000));
    EXPECT_EQ(*exitCode, BatchCommand::kAllComplete);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0], "222\t二班\t3\t完成");
    EXPECT_EQ(printed[1], "111\t一班\t5\t完成");
    EXPECT_EQ(printed[2], "汇总：" + summaryPathNow());
    EXPECT_TRUE(std::filesystem::exists(pathFromUtf8(summaryPathNow())));
    EXPECT_TRUE(summaries.empty());
    EXPECT_EQ(batchesOver, 1);
    EXPECT_FALSE(control->commandGoing());
    EXPECT_FALSE(control->busy());
}

// A timer's command-line batch is a scheduled round too: the report the settings ask for is
// written after it, and its line printed after the summary's.
TEST_F(BatchControllerTest, TheCommandLinesRoundWritesTheReportTheSettingsAskFor) {
    BatchSettings settings;
    settings.report = {ReportSchedule::Every::Week, 7};
    ASSERT_TRUE(control->settings().change([&](BatchSettings& kept) { kept = settings; }));
    ASSERT_TRUE(command({"111"}));
    ASSERT_TRUE(clock.advanceUntil([&] { return exitCode.has_value(); }, 600'000));
    ASSERT_EQ(reportsAsked.size(), 1u);
    EXPECT_EQ(reportsAsked[0].schedule, settings.report);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[1], "汇总：" + summaryPathNow());
    EXPECT_EQ(printed[2], "成员报告已写入");
}

// Without groups asked for, the command runs the groups ticked last; with none of those either,
// it cannot begin, and is let go once events have run.
TEST_F(BatchControllerTest, TheCommandLineRunsTheGroupsTickedLast) {
    ASSERT_TRUE(command({}));
    EXPECT_EQ(exitCode, BatchCommand::kCouldNotStart);
    EXPECT_TRUE(control->commandGoing());
    clock.advance(1);
    EXPECT_FALSE(control->commandGoing());

    BatchSettings settings;
    settings.groups = {"222"};
    ASSERT_TRUE(control->settings().change([&](BatchSettings& kept) { kept = settings; }));
    printed.clear();
    exitCode.reset();
    ASSERT_TRUE(command({}));
    ASSERT_TRUE(clock.advanceUntil([&] { return exitCode.has_value(); }, 600'000));
    EXPECT_EQ(*exitCode, BatchCommand::kAllComplete);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed[0].substr(0, 4), "222\t");
}

// No command line's batch begins while a batch goes.
TEST_F(BatchControllerTest, NoCommandBeginsWhileABatchGoes) {
    control->start(browser.chooser, 2);
    EXPECT_FALSE(command({"111"}));
    EXPECT_FALSE(control->commandGoing());
    ASSERT_TRUE(clock.advanceUntil([&] { return !summaries.empty(); }, 600'000));
    EXPECT_TRUE(printed.empty());
}

// A lost login holds a batch of the windows for the user; the command line's, with nobody to
// log in again, ends with its own exit code.
TEST_F(BatchControllerTest, ALostLoginHoldsTheWindowsBatchAndEndsTheCommand) {
    refusing["222"] = 1;
    control->start(browser.chooser, 2);
    ASSERT_TRUE(clock.advanceUntil([&] { return loginsLost == 1; }, 600'000));
    EXPECT_TRUE(control->batch().waitingForLogin());
    EXPECT_TRUE(summaries.empty());
    control->batch().cancel();
    ASSERT_TRUE(clock.advanceUntil([&] { return !summaries.empty(); }, 600'000));

    summaries.clear();
    openPage("111");
    clock.advance(100);
    ASSERT_TRUE(command({"111", "222"}));
    ASSERT_TRUE(clock.advanceUntil([&] { return exitCode.has_value(); }, 600'000));
    EXPECT_EQ(*exitCode, BatchCommand::kLoginRanOut);
    EXPECT_EQ(loginsLost, 1);
    EXPECT_TRUE(summaries.empty());
}

// A page that could not be reached before the command began counts as its first failed try.
TEST_F(BatchControllerTest, APageUnreachableBeforeTheCommandCountsAsItsFirstTry) {
    browser.url = kTestMemberPage;
    browser.failToLoad(kTestMemberPage);
    ASSERT_TRUE(command({"111"}));
    for (int tries = 1; tries < BatchCommand::kLoadTries; ++tries) {
        EXPECT_FALSE(exitCode.has_value());
        browser.failToLoad(kTestMemberPage);
    }
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, BatchCommand::kPageUnreachable);
}
