// A batch with nobody at a window, and a batch on a schedule: the run, the group reader and the
// batch with the scripted page, records in memory and the test clock.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../fakes/ReadOnlyDisk.h"
#include "core/RunFixture.h"
#include "core/TempFolder.h"
#include "platform/FilePath.h"
#include "platform/WindowLife.h"
#include "run/BatchCommand.h"
#include "run/BatchExtraction.h"
#include "run/BatchSchedule.h"
#include "run/BatchSettings.h"

namespace {

using Outcome = BatchGroupResult::Outcome;

constexpr std::int64_t kHour = BatchSchedule::kHourMs;

// An account of three groups. The page opens a group when its chooser entry is clicked and asks
// the member service for its first members, which answers with the group's members, or refuses
// them with the error code the test set for the group.
class BatchTest : public RunTest {
protected:
    BatchTest() {
        open();
        browser.chooser = {{"111", "一班", "我创建的群"},
                           {"222", "二班", "我管理的群"},
                           {"333", "三班", "我加入的群"}};
        browser.onOpenGroup = [this](const std::string& number) { openPage(number); };
        openPage("111");
        clock.advance(100);
        batch = std::make_unique<BatchExtraction>(
            reader->picked(), *run, browser, clock, life,
            BatchExtraction::Window{
                .start = [this] { run->startCommand(); },
                .showStatus = [](const std::string&) {},
                .finished =
                    [this](const std::vector<BatchGroupResult>& results) {
                        rounds.push_back(results);
                        schedule.roundEnded(results);
                        if (command) {
                            command->finished(results, "汇总.xlsx", {});
                        }
                    },
                .loginLost =
                    [this] {
                        ++loginsLost;
                        if (command) {
                            command->loginLost();
                        }
                    },
            });
    }

    void openPage(const std::string& number) {
        opened.push_back(number);
        const int members = members_.at(number);
        showGroup(number, std::to_string(members));
        browser.titles.groupTit = names_.at(number) + "(" + number + ")";
        MemberRows rows;
        for (int i = 1; i <= members; ++i) {
            rows.push_back({"名" + std::to_string(i), "", number + std::to_string(i)});
        }
        browser.memberRows = rows;
        if (failing.contains(number)) {
            ServiceAnswer errorPage;
            errorPage.group = number;
            errorPage.first = 0;
            errorPage.last = 20;
            errorPage.answered = false;
            browser.serviceAnswers(errorPage);
            errorPage.answered = true;
            errorPage.httpStatus = failing.at(number);
            browser.serviceAnswers(errorPage);
            return;
        }
        browser.serviceAnswersFirstMembers(
            number, refusing.contains(number) ? refusing.at(number) : 0, members, members);
    }

    std::vector<std::string> numbersOf(const std::vector<BatchGroupResult>& round) const {
        std::vector<std::string> numbers;
        for (const BatchGroupResult& result : round) {
            numbers.push_back(result.number);
        }
        return numbers;
    }
    bool busy() const { return batch->running() || run->stage() != ExtractionRun::Stage::Idle; }

    WindowLife life;
    std::map<std::string, int> refusing;
    // The service fails the group's requests with this HTTP status and an error page.
    std::map<std::string, int> failing;
    std::vector<std::string> opened;
    std::vector<std::vector<BatchGroupResult>> rounds;
    int loginsLost = 0;
    // The command line's batch, on the same batch, and what it printed and ended with.
    void runCommand(std::vector<std::string> numbers) {
        command = std::make_unique<BatchCommand>(
            browser, clock, kTestMemberPage, std::move(numbers),
            BatchCommand::Events{
                .print = [this](const std::string& line) { printed.push_back(line); },
                .start = [this](const std::vector<ChooserGroup>& groups) { batch->start(groups); },
                .cancel = [this] { batch->cancel(); },
                .describe = [](const BatchGroupResult& r) { return r.reason; },
                .done = [this](int code) { exitCode = code; },
            });
        // The page's events reach the command too, as the window wires them.
        browser.onDocumentComplete = [this](const std::string& url) {
            reader->pageCompleted(url);
            if (command) {
                command->pageCompleted();
            }
        };
        browser.onServiceAnswer = [this](const ServiceAnswer& answer) {
            run->serviceAnswered(answer);
            if (command) {
                command->serviceAnswered(answer);
            }
        };
        browser.onPageUnreachable = [this] {
            if (command) {
                command->pageUnreachable();
            }
        };
        command->begin();
    }

    std::unique_ptr<BatchExtraction> batch;
    std::unique_ptr<BatchCommand> command;
    std::vector<std::string> printed;
    std::optional<int> exitCode;
    BatchSchedule schedule{
        clock,
        BatchSchedule::Events{
            .busy = [this] { return busy(); },
            .startRound = [this](const std::vector<ChooserGroup>& groups) { batch->start(groups); },
        }};

    std::map<std::string, int> members_ = {{"111", 5}, {"222", 30}, {"333", 2}};
    std::map<std::string, std::string> names_ = {{"111", "一班"}, {"222", "二班"}, {"333", "三班"}};
};

}  // namespace

// Every ticked group in turn, paced: the next group is opened no sooner than the pause after the
// last one's files, five seconds unless set otherwise, and never less than two.
TEST_F(BatchTest, RunsEveryGroupWithThePauseBetweenThem) {
    const struct {
        std::int64_t asked;
        std::int64_t pause;
    } cases[] = {{BatchExtraction::kDefaultPauseMs, 5000}, {8000, 8000}, {500, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        rounds.clear();
        batch->setPauseMs(c.asked);
        EXPECT_EQ(batch->pauseMs(), c.pause);
        std::vector<std::int64_t> starts;
        const auto watcher = clock.createTimer(1, true, [&] {
            if (run->stage() == ExtractionRun::Stage::WaitingForGroupPage &&
                (starts.empty() || clock.now() - starts.back() > 1000)) {
                starts.push_back(clock.now());
            }
        });
        batch->start(browser.chooser);
        ASSERT_TRUE(clock.advanceUntil([&] { return !rounds.empty(); }, 600'000));
        ASSERT_EQ(rounds[0].size(), 3u);
        for (const BatchGroupResult& result : rounds[0]) {
            EXPECT_EQ(result.outcome, Outcome::Complete) << result.number << " " << result.reason;
        }
        ASSERT_EQ(starts.size(), 3u);
        EXPECT_GE(starts[1] - starts[0], c.pause);
        EXPECT_LT(starts[1] - starts[0], c.pause + 1000);
    }
}

// Rounds come on time, and the next a whole period after the last began.
TEST_F(BatchTest, AScheduledRoundStartsOnTime) {
    schedule.repeat(browser.chooser, 2);
    ASSERT_TRUE(schedule.nextRoundAt());
    EXPECT_EQ(*schedule.nextRoundAt(), clock.now() + 2 * kHour);
    const int ticks = clock.ticks();
    clock.advance(2 * kHour - 2000);
    EXPECT_FALSE(batch->running());
    EXPECT_EQ(clock.ticks(), ticks);  // nothing looks before the round is due
    clock.advance(2000);
    EXPECT_TRUE(batch->running());
    const std::int64_t began = clock.now();
    EXPECT_EQ(*schedule.nextRoundAt(), began + 2 * kHour);
    ASSERT_TRUE(clock.advanceUntil([&] { return rounds.size() == 1; }, 600'000));
    EXPECT_EQ(numbersOf(rounds[0]), (std::vector<std::string>{"111", "222", "333"}));
    clock.advance(2 * kHour);
    ASSERT_TRUE(clock.advanceUntil([&] { return rounds.size() == 2; }, 600'000));
}

// A round never starts while another run is going: it waits until the program is free.
TEST_F(BatchTest, ARoundDueDuringARunWaitsUntilTheRunHasEnded) {
    schedule.repeat(browser.chooser, 1);
    clock.advance(kHour - 10'000);
    // The user starts a run on a page that is not the group's: it waits there.
    browser.url = std::string(kTestMemberPage) + "#gid=999";
    run->startCommand();
    clock.advance(60'000);
    EXPECT_EQ(run->stage(), ExtractionRun::Stage::WaitingForGroupPage);
    EXPECT_FALSE(batch->running());
    // The page comes back to the group: the run ends, and then the round begins.
    openPage("111");
    ASSERT_TRUE(clock.advanceUntil([&] { return batch->running(); }, 60'000));
    EXPECT_EQ(reports.size(), 1u);
    ASSERT_TRUE(clock.advanceUntil([&] { return rounds.size() == 1; }, 600'000));
}

// A round whose login runs out holds, and no later round starts until the user goes on.
TEST_F(BatchTest, ARoundWhoseLoginRunsOutHoldsAndNoOtherRoundStarts) {
    schedule.repeat(browser.chooser, 1);
    refusing["222"] = 1;  // the login runs out at the second group
    clock.advance(kHour);
    ASSERT_TRUE(clock.advanceUntil([&] { return loginsLost == 1; }, 600'000));
    EXPECT_TRUE(batch->waitingForLogin());
    const std::size_t openedBefore = opened.size();
    clock.advance(3 * kHour);
    EXPECT_TRUE(rounds.empty());
    EXPECT_EQ(opened.size(), openedBefore);

    // Logged in again, the round goes on with the groups not done.
    refusing.erase("222");
    batch->resume();
    ASSERT_TRUE(clock.advanceUntil([&] { return rounds.size() == 1; }, 600'000));
    for (const BatchGroupResult& result : rounds[0]) {
        EXPECT_EQ(result.outcome, Outcome::Complete) << result.number;
    }
}

// A group the service refused in two rounds in a row is left out of later rounds, until the user
// ticks it again.
TEST_F(BatchTest, AGroupRefusedTwiceInARowIsLeftOutUntilTickedAgain) {
    refusing["222"] = 7;
    schedule.repeat(browser.chooser, 1);
    for (std::size_t round = 1; round <= 3; ++round) {
        clock.advance(kHour);
        ASSERT_TRUE(clock.advanceUntil([&] { return rounds.size() == round; }, 600'000));
    }
    EXPECT_EQ(rounds[0][1].outcome, Outcome::Refused);
    EXPECT_EQ(rounds[1][1].outcome, Outcome::Refused);
    EXPECT_TRUE(schedule.leftOut("222"));
    EXPECT_EQ(numbersOf(rounds[2]), (std::vector<std::string>{"111", "333"}));

    schedule.repeat(browser.chooser, 1);
    EXPECT_FALSE(schedule.leftOut("222"));
    clock.advance(kHour);
    ASSERT_TRUE(clock.advanceUntil([&] { return rounds.size() == 4; }, 600'000));
    EXPECT_EQ(numbersOf(rounds[3]), (std::vector<std::string>{"111", "222", "333"}));
}

// Once refused, then read: the count starts again.
TEST_F(BatchTest, ARefusalThenAReadStartsTheCountAgain) {
    schedule.repeat(browser.chooser, 1);
    refusing["222"] = 7;
    clock.advance(kHour);
    ASSERT_TRUE(clock.advanceUntil([&] { return rounds.size() == 1; }, 600'000));
    refusing.erase("222");
    clock.advance(kHour);
    ASSERT_TRUE(clock.advanceUntil([&] { return rounds.size() == 2; }, 600'000));
    refusing["222"] = 7;
    clock.advance(kHour);
    ASSERT_TRUE(clock.advanceUntil([&] { return rounds.size() == 3; }, 600'000));
    EXPECT_FALSE(schedule.leftOut("222"));
}

// What the batch keeps for its next start, read back as it was written; a file that says too
// much or too little keeps the defaults and the ranges.
TEST(BatchSettingsFile, KeepsTheTickedGroupsTheScheduleAndThePause) {
    const struct {
        const char* text;
        BatchSettings settings;
    } cases[] = {
        {"groups=111,222\r\nrepeatHours=6\r\npauseSeconds=9\r\n", {{"111", "222"}, 6, 9, {}, {}}},
        {"", {{}, 0, 5, {}, {}}},
        {"groups=111,,../x,111,2 2\r\nrepeatHours=500\r\npauseSeconds=1",
         {{"111"}, 168, 2, {}, {}}},
        {"repeatHours=-3\r\npauseSeconds=abc\r\nother=1", {{}, 0, 5, {}, {}}},
        // The member report after the scheduled rounds; a file of an older program has none.
        {"report=week\r\n", {{}, 0, 5, {ReportSchedule::Every::Week, 7}, {}}},
        {"report=days\r\nreportDays=3", {{}, 0, 5, {ReportSchedule::Every::Days, 3}, {}}},
        {"report=monthly\r\nreportDays=400", {{}, 0, 5, {ReportSchedule::Every::Never, 90}, {}}},
        // The quiet list's thresholds, each on its own.
        {"quietSilentDays=90\r\nquietJoinedDays=0\r\n", {{}, 0, 5, {}, {90, 0}}},
        {"quietJoinedDays=7", {{}, 0, 5, {}, {180, 7}}},
        {"quietSilentDays=-1\r\nquietJoinedDays=99999", {{}, 0, 5, {}, {0, 36500}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseBatchSettings(c.text), c.settings);
        EXPECT_EQ(parseBatchSettings(formatBatchSettings(c.settings)), c.settings);
    }
    TempFolder app;
    EXPECT_EQ(loadBatchSettings(app.str()), BatchSettings{});
    const BatchSettings kept{{"333", "111"}, 24, 15, {ReportSchedule::Every::Days, 3}, {}};
    ASSERT_TRUE(saveBatchSettings(app.str(), kept));
    EXPECT_EQ(loadBatchSettings(app.str()), kept);
    // Thresholds at their defaults leave the file as programs without them wrote it.
    EXPECT_EQ(
        formatBatchSettings(kept),
        "groups=333,111\r\nrepeatHours=24\r\npauseSeconds=15\r\nreport=days\r\nreportDays=3\r\n");
}

// The store reads its file once: what another hand writes later is not read, and each change is
// saved with every other setting. A change the disk refuses holds until the program ends.
TEST(SettingsStore, ReadsOnceAndSavesWhole) {
    TempFolder app;
    const std::filesystem::path file = app.path() / pathFromUtf8(BatchSettings::kFileName);
    writeBytes(file, "groups=111\r\nrepeatHours=6\r\npauseSeconds=9\r\n");
    SettingsStore store(app.str());
    writeBytes(file, "groups=999\r\n");

    ASSERT_TRUE(store.change([](BatchSettings& settings) { settings.quiet.daysSilent = 90; }));
    EXPECT_EQ(readBytes(file),
              "groups=111\r\nrepeatHours=6\r\npauseSeconds=9\r\n"
              "quietSilentDays=90\r\nquietJoinedDays=30\r\n");

    {
        const ReadOnlyDisk readOnly;
        const Result<void> saved =
            store.change([](BatchSettings& settings) { settings.pauseSeconds = 20; });
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().code, std::errc::read_only_file_system);
    }
    EXPECT_EQ(store.settings().pauseSeconds, 20);
    EXPECT_EQ(loadBatchSettings(app.str()).pauseSeconds, 9);
    EXPECT_EQ(store.path(), joinUnder(app.str(), BatchSettings::kFileName));
}

// The command line's batch: one line per group with its number, name, members read and result,
// then the summary, and an exit code for each way a batch can end.
TEST_F(BatchTest, TheCommandLinePrintsAGroupALineAndEndsWithItsExitCode) {
    const struct {
        const char* what;
        std::map<std::string, int> refusing;
        std::vector<std::string> asked;
        int exitCode;
        std::vector<std::string> printed;
    } cases[] = {
        {"every group complete",
         {},
         {"333", "111"},
         BatchCommand::kAllComplete,
         {"333\t三班\t2\t", "111\t一班\t5\t", "汇总：汇总.xlsx"}},
        {"one refused",
         {{"222", 7}},
         {"111", "222"},
         BatchCommand::kSomeNotComplete,
         {"111\t一班\t5\t", "222\t二班\t0\t只有群主和管理员能查看本群成员，本账号不能提取这个群。",
          "汇总：汇总.xlsx"}},
        {"the login runs out",
         {{"222", 1}},
         {"111", "222", "333"},
         BatchCommand::kLoginRanOut,
         {"登录已过期，批量提取已停止：请打开程序的窗口，在页面上重新登录后再试。",
          "111\t一班\t5\t", "222\t二班\t0\t登录已过期", "333\t三班\t0\t登录已过期",
          "汇总：汇总.xlsx"}},
        {"nothing to run",
         {},
         {},
         BatchCommand::kCouldNotStart,
         {"没有要提取的群：请先在批量提取窗口里勾选要提取的群，或用 --groups 指定。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        refusing = c.refusing;
        printed.clear();
        exitCode.reset();
        runCommand(c.asked);
        ASSERT_TRUE(clock.advanceUntil([&] { return exitCode.has_value(); }, 600'000));
        EXPECT_EQ(*exitCode, c.exitCode);
        EXPECT_EQ(printed, c.printed);
        command.reset();
    }
}

// Before any group is read, the command tells a login that ran out from one never saved, and
// both from a page that cannot be reached; each has its own line and exit code.
TEST_F(BatchTest, TheCommandLineTellsWhyItCouldNotBegin) {
    using Step = std::function<void()>;
    const Step refuseGroupList = [this] {
        ServiceAnswer refused;
        refused.list = ServiceAnswer::List::Groups;
        refused.errorCode = 1;
        browser.serviceAnswers(refused);
    };
    const Step failToLoad = [this] { browser.failToLoad(kTestMemberPage); };
    const Step nothing = [] {};
    const std::string expired =
        "没有登录：保存的登录已过期。请打开程序的窗口，在页面上重新登录后再试。";
    const std::string never =
        "没有登录：程序里还没有保存过登录。请打开程序的窗口，在页面上登录后再试。";
    const std::string unreachable = std::string("打不开群成员管理页面（") + kTestMemberPage +
                                    "）：没有网络，或QQ群的服务暂时不可用。请检查网络后再试。";
    const struct {
        const char* what;
        bool loginSaved;
        Step page;  // what the page does once the command waits for it
        int exitCode;
        std::string printed;
        std::int64_t after;   // how long the command took to tell
        std::size_t retries;  // the navigations it asked for
    } cases[] = {
        {"the service refuses the saved login", true, refuseGroupList, BatchCommand::kLoginRanOut,
         expired, 0, 0},
        {"the page shows its login, none saved", false, refuseGroupList, BatchCommand::kNotLoggedIn,
         never, 0, 0},
        {"no group shown within the limit, a login saved", true, nothing,
         BatchCommand::kLoginRanOut, expired, BatchCommand::kLoginLimitMs, 0},
        {"no group shown within the limit, none saved", false, nothing, BatchCommand::kNotLoggedIn,
         never, BatchCommand::kLoginLimitMs, 0},
        // Tried again, a few seconds apart, before the command gives up.
        {"the page cannot be reached", true, failToLoad, BatchCommand::kPageUnreachable,
         unreachable, (BatchCommand::kLoadTries - 1) * BatchCommand::kRetryAfterMs,
         BatchCommand::kLoadTries - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        browser.url = kTestMemberPage;
        browser.loginSavedFor =
            c.loginSaved ? std::optional<std::string>(kTestMemberPage) : std::nullopt;
        printed.clear();
        exitCode.reset();
        const std::size_t navigated = browser.navigations.size();
        const std::int64_t began = clock.nowMs();
        runCommand({"111"});
        c.page();
        // The page does the same after every navigation the command asks for.
        std::size_t seen = browser.navigations.size();
        while (!exitCode && clock.nowMs() - began <= BatchCommand::kLoginLimitMs) {
            clock.advance(BatchCommand::kLookEveryMs);
            if (browser.navigations.size() > seen) {
                seen = browser.navigations.size();
                c.page();
            }
        }
        ASSERT_TRUE(exitCode);
        EXPECT_EQ(*exitCode, c.exitCode);
        EXPECT_EQ(printed, std::vector<std::string>{c.printed});
        EXPECT_EQ(clock.nowMs() - began, c.after);
        EXPECT_EQ(browser.navigations.size() - navigated, c.retries);
        for (std::size_t i = navigated; i < browser.navigations.size(); ++i) {
            EXPECT_EQ(browser.navigations[i], kTestMemberPage);
        }
        EXPECT_FALSE(batch->running());
        command.reset();
    }
}

// A network that comes up a little after the timer started the command: the page it could not
// reach at first is tried again, and the batch runs as usual.
TEST_F(BatchTest, TheCommandLineTriesAnUnreachablePageAgain) {
    browser.url = kTestMemberPage;
    runCommand({"111"});
    browser.failToLoad(kTestMemberPage);
    const std::size_t navigated = browser.navigations.size();
    clock.advance(BatchCommand::kRetryAfterMs);
    ASSERT_EQ(browser.navigations.size(), navigated + 1);
    EXPECT_EQ(browser.navigations.back(), kTestMemberPage);
    openPage("111");
    browser.completeDocument(browser.url);
    ASSERT_TRUE(clock.advanceUntil([&] { return exitCode.has_value(); }, 600'000));
    EXPECT_EQ(*exitCode, BatchCommand::kAllComplete);
    EXPECT_EQ(printed.front(), "111\t一班\t5\t");
}

// Today's service gives a joined group's members to its owner and admins alone. Once the first
// joined group is refused, the batch asks for none of the others and says why in their rows;
// where the service gives the first joined group, it reads them all, as older accounts are. A
// service that fails the first joined group (an HTTP 5xx) refused nobody: the others are asked.
TEST_F(BatchTest, OnceTheFirstJoinedGroupIsRefusedTheOthersAreNotAskedFor) {
    for (const auto& [number, name] :
         std::map<std::string, std::string>{{"444", "四班"}, {"555", "五班"}}) {
        members_[number] = 3;
        names_[number] = name;
        browser.chooser.push_back({number, name, "我加入的群"});
    }
    enum class FirstJoined { Refused, Failed, Given };
    for (const FirstJoined first :
         {FirstJoined::Refused, FirstJoined::Failed, FirstJoined::Given}) {
        SCOPED_TRACE(static_cast<int>(first));
        const bool refused = first == FirstJoined::Refused;
        rounds.clear();
        opened.clear();
        refusing.clear();
        records.reads.clear();
        failing.clear();
        if (refused) {
            refusing["333"] = 7;
        } else if (first == FirstJoined::Failed) {
            failing["333"] = 502;
        }
        batch->start(browser.chooser);
        ASSERT_TRUE(clock.advanceUntil([&] { return !rounds.empty(); }, 600'000));
        const std::vector<BatchGroupResult>& round = rounds[0];
        ASSERT_EQ(numbersOf(round), (std::vector<std::string>{"111", "222", "333", "444", "555"}));
        EXPECT_EQ(round[2].role, GroupRole::Joined);
        if (refused) {
            EXPECT_EQ(opened, (std::vector<std::string>{"111", "222", "333"}));
            EXPECT_EQ(round[2].outcome, Outcome::Refused);
            // Each group read keeps what came of it; those never asked for keep nothing.
            using Kind = ReadOutcome::Kind;
            std::vector<std::pair<std::string, Kind>> reads;
            for (const FakeRunRecords::KeptRead& read : records.reads) {
                reads.emplace_back(read.group.groupNumber, read.outcome.kind);
            }
            EXPECT_EQ(reads, (std::vector<std::pair<std::string, Kind>>{{"111", Kind::Complete},
                                                                        {"222", Kind::Complete},
                                                                        {"333", Kind::Refused}}));
            EXPECT_EQ(records.reads.back().outcome.refusal,
                      ReadOutcome::Refusal::OwnersAndAdminsOnly);
            for (const std::size_t skipped : {3u, 4u}) {
                EXPECT_EQ(round[skipped].outcome, Outcome::NotRun);
                EXPECT_EQ(round[skipped].reason,
                          "只有群主和管理员能查看群成员，本账号加入的“三班”已被拒绝，没有再向服务器"
                          "询问");
            }
        } else {
            EXPECT_EQ(opened, (std::vector<std::string>{"111", "222", "333", "444", "555"}));
            for (const BatchGroupResult& result : round) {
                const bool failed = first == FirstJoined::Failed && result.number == "333";
                EXPECT_EQ(result.outcome, failed ? Outcome::Refused : Outcome::Complete)
                    << result.number;
            }
        }
        EXPECT_EQ(round[0].role, GroupRole::Created);
        EXPECT_EQ(round[1].role, GroupRole::Managed);
    }
}
