// Single runs with the real window and Qt WebEngine against the member page built like the real
// one: the files of a group with and without the tag and level columns, the workbook's dates, a
// start right after a switch, a minimised window, a renderer that dies during the run, a page
// that answers fast, and the page's rest while the window is out of sight.
#include <gtest/gtest.h>
#include <signal.h>

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/MainWindow.h"
#include "core/TempFolder.h"
#include "core/WorkbookReader.h"
#include "core/WorkbookSheets.h"
#include "e2e/RealPageData.h"
#include "e2e/RealPageFiles.h"
#include "e2e/RealPageServer.h"
#include "e2e/ServeEvents.h"
#include "e2e/WindowOnPage.h"
#include "fakes/FakeDialogs.h"
#include "history/MemberHistory.h"
#include "page/PageText.h"
#include "page/WebEngineBrowser.h"
#include "platform/FilePath.h"
#include "platform/LocalTime.h"
#include "run/ExtractionRun.h"
#include "run/GroupReader.h"

namespace fs = std::filesystem;

namespace {

std::string text(const QComboBox* combo) {
    return combo->currentText().toStdString();
}

// The spreadsheet's date number of a service time, in local time as the program writes it.
double serialTime(std::int64_t seconds) {
    using namespace std::chrono;
    const std::tm local = localTime(static_cast<std::time_t>(seconds));
    const year_month_day day{year{local.tm_year + 1900},
                             month{static_cast<unsigned>(local.tm_mon + 1)},
                             std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    return static_cast<double>((sys_days{day} - sys_days{year{1899} / December / 30}).count()) +
           (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

const char* roleShown(const RealMember& m) {
    return m.role == 0 ? "群主" : m.role == 1 ? "管理员" : "成员";
}

// The spreadsheet's day number of a "YYYY/MM/DD" text.
double serialDay(const std::string& slashDate) {
    using namespace std::chrono;
    const year_month_day day{
        year{std::stoi(slashDate.substr(0, 4))},
        month{static_cast<unsigned>(std::stoi(slashDate.substr(5, 2)))},
        std::chrono::day{static_cast<unsigned>(std::stoi(slashDate.substr(8)))}};
    return static_cast<double>((sys_days{day} - sys_days{year{1899} / December / 30}).count());
}

class RealRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        server.setRequestDelayMs(20);
        form.run().setLog([this](const std::string& line) { runLog.push_back(line); });
        onPage.logIn(server.loginUrl().toStdString());
        ASSERT_TRUE(onPage.showsGroup(account[0].gid));
        ASSERT_TRUE(serveUntil([&] { return text(form.memberCountBox) == "9"; }));
    }

    void TearDown() override { form.close(); }

    // A click on the group's entry in the page's chooser, as the user picks it; returns once the
    // program's boxes name the group.
    void open(const RealGroup& group) {
        ASSERT_TRUE(clickChooserEntry(browser, group.gid)) << group.gid;
        ASSERT_TRUE(serveUntil([&] { return text(form.groupNumberBox) == group.gid; }));
    }

    // The start command, and the report that ends the run.
    std::string runToReport() {
        const std::size_t shownBefore = dialogs.shown.size();
        form.startCommand();
        if (!serveUntil([&] { return dialogs.shown.size() > shownBefore; }, 120'000)) {
            return "(no report)";
        }
        // After the report the program loads the member page again, which opens the first group.
        EXPECT_TRUE(serveUntil([&] {
            return form.run().stage() == ExtractionRun::Stage::Idle &&
                   text(form.groupNumberBox) == account[0].gid;
        }));
        return dialogs.shown.back().text;
    }

    fs::path file(const char* folderName, const RealGroup& group, const char* ending) const {
        return folder.path() / folderName / pathFromUtf8(fileName(group) + ending);
    }

    void expectFilesOf(const RealGroup& group) {
        EXPECT_EQ(readBytes(file("QQ群成员邮箱", group, "成员QQ邮箱.txt")),
                  listFile(group, [](const RealMember& m) { return m.number + "@qq.com"; }));
        EXPECT_EQ(readBytes(file("QQ群成员", group, "成员QQ号.txt")),
                  listFile(group, [](const RealMember& m) { return m.number; }));
        EXPECT_EQ(readBytes(file("QQ群成员群名片(昵称)", group, "成员群名片(昵称).txt")),
                  listFile(group, [](const RealMember& m) {
                      return shown(m.nick) + "," + shown(m.card) + "," + m.number + "。";
                  }));
        EXPECT_EQ(readBytes(file("QQ群成员群名片(昵称)Excel", group, "成员群名片(昵称).xls")),
                  listFile(
                      group,
                      [](const RealMember& m) {
                          return sheetCell(shown(m.nick)) + "\t" + sheetCell(shown(m.card)) + "\t" +
                                 m.number + "@qq.com";
                      },
                      2));
        EXPECT_EQ(readBytes(file("QQ群成员号码Excel", group, "成员群名片(昵称).xls")),
                  listFile(
                      group,
                      [](const RealMember& m) {
                          return sheetCell(shown(m.nick)) + "\t" + sheetCell(shown(m.card)) + "\t" +
                                 m.number;
                      },
                      2));
    }

    const std::vector<RealGroup> account = fixtureAccount();
    RealPageServer server{account};
    WindowOnPage onPage{server.memberPageUrl().toStdString()};
    TempFolder& folder = onPage.folder;
    WebEngineBrowser& browser = onPage.browser;
    FakeDialogs& dialogs = onPage.dialogs;
    MainWindow& form = onPage.form;
    // What the run wrote to the program's log.
    std::vector<std::string> runLog;
};

// The same runs on a page that asks the service by XMLHttpRequest and on one that asks with
// fetch() and reads each answer at once: the program hears the answers either way, so it never
// falls back to the page's texts for want of them.
class RealRunAsking : public RealRun, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        server.setAskWithFetch(std::string(GetParam()) == "fetch");
        RealRun::SetUp();
    }
    void TearDown() override {
        EXPECT_TRUE(runLog.empty()) << runLog.front();
        RealRun::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(XhrAndFetch, RealRunAsking, ::testing::Values("xhr", "fetch"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

// The 205-member group has a tag column before the numbers and a level column between the dates;
// the 50-member group has neither. Names with spaces come as no-break spaces and are written as
// plain ones; the workbook's "YYYY/MM/DD" cells are dates, the other date texts stay text.
TEST_P(RealRunAsking, AGroupWithTagsAndLevelsAndOneWithNeitherGiveTheirMembersFilesAndDates) {
    for (const RealGroup* group : {&account[1], &account[2]}) {
        SCOPED_TRACE(group->gid);
        ASSERT_NO_FATAL_FAILURE(open(*group));
        const std::string report = runToReport();
        EXPECT_NE(report.find("提取完毕！" + std::to_string(group->members.size()) + "个邮箱"),
                  std::string::npos)
            << report;
        expectFilesOf(*group);
        const std::string cards =
            readBytes(file("QQ群成员群名片(昵称)", *group, "成员群名片(昵称).txt"));
        EXPECT_NE(cards.find("Tom Lee,"), std::string::npos);

        const auto book = readWorkbook(file("QQ群成员详情(Excel)", *group, "成员详情.xlsx"));
        ASSERT_TRUE(book);
        ASSERT_EQ(book->rows.size(), 1 + group->members.size());
        // The page's own columns, then the service's from "身份" on.
        std::size_t joined = 0, spoke = 0, role = 0;
        for (std::size_t c = 0; c < book->rows[0].size(); ++c) {
            const std::string& heading = book->at(0, c).text;
            joined = !joined && heading == "入群时间" ? c : joined;
            spoke = !spoke && heading == "最后发言" ? c : spoke;
            role = heading == "身份" ? c : role;
        }
        ASSERT_TRUE(joined && spoke && role);
        const std::vector<std::string> service = {"身份", "入群时间", "最后发言", "等级",
                                                  "积分", "Q龄",      "性别"};
        ASSERT_EQ(book->rows[0].size(), role + service.size());
        for (std::size_t c = 0; c < service.size(); ++c) {
            EXPECT_EQ(book->at(0, role + c).text, service[c]);
        }
        for (std::size_t i = 0; i < group->members.size(); ++i) {
            const RealMember& m = group->members[i];
            for (const auto& [column, value] :
                 {std::pair{joined, joinShown(m)}, {spoke, lastSpeakShown(m)}}) {
                SCOPED_TRACE(value);
                const WorkbookCell& cell = book->at(i + 1, column);
                if (value.size() == 10 && value[4] == '/') {
                    EXPECT_FALSE(cell.isText);
                    EXPECT_EQ(cell.number, serialDay(value));
                } else {
                    EXPECT_TRUE(cell.isText);
                    EXPECT_EQ(cell.text, value);
                }
            }
            // The service's columns: the times to the second, none for a join before May 2012
            // or a member who never spoke; the counts as numbers.
            SCOPED_TRACE(m.number);
            EXPECT_EQ(book->at(i + 1, role).text, roleShown(m));
            for (const auto& [column, seconds] :
                 {std::pair{role + 1, m.joinTime}, {role + 2, m.lastSpeakTime}}) {
                const WorkbookCell& cell = book->at(i + 1, column);
                if (seconds == 0) {
                    EXPECT_FALSE(cell.present);
                } else {
                    EXPECT_FALSE(cell.isText);
                    EXPECT_NEAR(cell.number, serialTime(seconds), 0.5 / 86400);
                }
            }
            for (const auto& [column, count] :
                 {std::pair{role + 3, m.level}, {role + 4, m.points}, {role + 5, m.qage}}) {
                EXPECT_FALSE(book->at(i + 1, column).isText);
                EXPECT_EQ(book->at(i + 1, column).number, count);
            }
            EXPECT_EQ(book->at(i + 1, role + 6).text, genderShown(m));
        }
    }
}

// The page changes the title at once and the count only with the new group's first answer: a start
// in between still waits for the whole group.
// The page does not drop a request when the user picks another group: the answer for the group
// left behind may come after the next group's own, and is no part of the next group's load.
TEST_F(RealRun, AnAnswerForTheGroupLeftBehindThatComesLateLeavesTheNextRunWhole) {
    const auto heard = std::make_shared<std::vector<ServiceAnswer>>();
    browser.onServiceAnswer = [heard, forward = browser.onServiceAnswer](const ServiceAnswer& a) {
        heard->push_back(a);
        forward(a);
    };
    const RealGroup& left = account[0];
    const RealGroup& next = account[2];
    server.delayMembersOf(left.gid, 1500);
    ASSERT_TRUE(clickChooserEntry(browser, left.gid));
    ASSERT_NO_FATAL_FAILURE(open(next));
    // The left group's answer comes after the page has asked for the next group.
    ASSERT_TRUE(serveUntil(
        [&] {
            bool nextAsked = false;
            for (const ServiceAnswer& a : *heard) {
                nextAsked = nextAsked || (a.group == next.gid && !a.answered);
                if (nextAsked && a.group == left.gid && a.answered && a.first == 0) {
                    return true;
                }
            }
            return false;
        },
        10'000));

    const std::string report = runToReport();
    EXPECT_NE(report.find("提取完毕！" + std::to_string(next.members.size()) + "个邮箱"),
              std::string::npos)
        << report;
    expectFilesOf(next);
}

TEST_F(RealRun, AStartRightAfterASwitchFromTheSmallGroupGetsEveryMemberOfTheLargeOne) {
    server.setRequestDelayMs(700);
    ASSERT_NO_FATAL_FAILURE(open(account[1]));
    ASSERT_EQ(text(form.memberCountBox), "9")
        << "the start is meant to come while the old count shows";
    const std::string report = runToReport();
    EXPECT_NE(report.find("提取完毕！205个邮箱"), std::string::npos) << report;
    expectFilesOf(account[1]);
}

TEST_F(RealRun, AMinimisedWindowStillLoadsEveryMember) {
    ASSERT_NO_FATAL_FAILURE(open(account[1]));
    ASSERT_TRUE(serveUntil([&] { return text(form.memberCountBox) == "205"; }));
    form.startCommand();
    form.showMinimized();
    ASSERT_TRUE(serveUntil([&] { return !dialogs.shown.empty(); }, 120'000));
    EXPECT_NE(dialogs.shown.back().text.find("提取完毕！205个邮箱"), std::string::npos)
        << dialogs.shown.back().text;
    expectFilesOf(account[1]);
}

// Hidden in the tray with nothing to do, the page freezes; a batch handed over from the command
// line wakes it and reads every member, and once the batch is over the page freezes again.
TEST_F(RealRun, InTheTrayThePageFreezesAndAHandedOverBatchWakesItAndReadsEveryMember) {
    using State = QWebEnginePage::LifecycleState;
    const QWebEnginePage* page = browser.view()->page();
    form.hide();
    ASSERT_TRUE(serveUntil([&] { return page->lifecycleState() == State::Frozen; }, 10'000));

    std::optional<int> exitCode;
    ASSERT_TRUE(form.runBatchCommand(
        {account[1].gid}, [](const std::string&) {}, [&](int code) { exitCode = code; }));
    EXPECT_EQ(page->lifecycleState(), State::Active);
    ASSERT_TRUE(serveUntil([&] { return exitCode.has_value(); }, 120'000));
    EXPECT_EQ(*exitCode, 0);
    expectFilesOf(account[1]);
    EXPECT_TRUE(serveUntil([&] { return page->lifecycleState() == State::Frozen; }, 10'000));
}

// Minimised with nothing to do, the page freezes too; restored, it is awake at once and the boxes
// follow the next group the user picks.
TEST_F(RealRun, MinimisedThePageFreezesAndRestoredTheBoxesFollowItAgain) {
    using State = QWebEnginePage::LifecycleState;
    const QWebEnginePage* page = browser.view()->page();
    form.showMinimized();
    ASSERT_TRUE(serveUntil([&] { return page->lifecycleState() == State::Frozen; }, 10'000));
    form.showNormal();
    EXPECT_EQ(page->lifecycleState(), State::Active);
    EXPECT_TRUE(page->isVisible());
    ASSERT_NO_FATAL_FAILURE(open(account[2]));
    EXPECT_TRUE(serveUntil(
        [&] { return text(form.memberCountBox) == std::to_string(account[2].members.size()); }));
    EXPECT_EQ(text(form.groupNameBox),
              cleanGroupName(account[2].name, NameCleaning::WithoutQuestionMark));
}

// The renderer is killed while the page loads: the report says the run is not complete and the
// group's files of the run before stay as they were.
TEST_P(RealRunAsking, ARendererKilledDuringTheRunKeepsTheEarlierFiles) {
    ASSERT_NO_FATAL_FAILURE(open(account[1]));
    ASSERT_TRUE(serveUntil([&] { return text(form.memberCountBox) == "205"; }));
    ASSERT_NE(runToReport().find("提取完毕！205个邮箱"), std::string::npos);
    const fs::path numbers = file("QQ群成员", account[1], "成员QQ号.txt");
    const std::string earlier = readBytes(numbers);

    ASSERT_NO_FATAL_FAILURE(open(account[1]));
    server.setRequestDelayMs(400);
    const std::size_t shownBefore = dialogs.shown.size();
    // The run waits for the page inside the start of its scan, so the renderer is killed from a
    // timer, which ticks inside that wait, once the scroller has ticked.
    bool killed = false;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (!killed && form.run().stage() == ExtractionRun::Stage::Loading &&
            form.run().scrollerTicks() >= 1) {
            killed = ::kill(static_cast<pid_t>(browser.view()->page()->renderProcessPid()),
                            SIGKILL) == 0;
        }
    });
    killer.start(5);
    form.startCommand();
    ASSERT_TRUE(serveUntil([&] { return dialogs.shown.size() > shownBefore; }, 60'000));
    ASSERT_TRUE(killed);
    const std::string report = dialogs.shown.back().text;
    EXPECT_EQ(report.find("提取完毕"), std::string::npos) << report;
    EXPECT_NE(report.find("提取未完成！页面显示本群有205个成员"), std::string::npos) << report;
    EXPECT_EQ(readBytes(numbers), earlier);
    // The member page comes back for the next run.
    EXPECT_TRUE(serveUntil([&] { return text(form.groupNumberBox) == account[0].gid; }));
}

// Loads follow the page's answers instead of a fixed step: 205 members in ten loads of a fast page
// end within the first ticks of the two-second scroller, where a fixed step needs ten.
TEST_F(RealRun, AFastPageEndsTheWaitWithinTheFirstTicks) {
    ASSERT_NO_FATAL_FAILURE(open(account[1]));
    ASSERT_TRUE(serveUntil([&] { return text(form.memberCountBox) == "205"; }));
    form.startCommand();
    ASSERT_TRUE(serveUntil([&] { return !dialogs.shown.empty(); }, 120'000));
    EXPECT_NE(dialogs.shown.back().text.find("提取完毕！205个邮箱"), std::string::npos);
    // The scroller's ticks of the wait, which the run keeps until the next one.
    EXPECT_LE(form.run().scrollerTicks(), 2);
    expectFilesOf(account[1]);
}

// Only owners and admins may read a group's members, and the service refuses a joined group in
// shapes of its own: codes, answers without members, error pages, a login page in place of the
// JSON. Each ends with the group, its role and the reason instead of a wait, names no count of
// the group shown before, writes nothing, leaves the earlier files byte for byte and adds no run
// to the history.
TEST_P(RealRunAsking, ARefusalOfAnyShapeEndsWithTheGroupItsRoleAndTheReason) {
    struct Shape {
        const char* name;
        bool adminsOnly;
        std::string memberAnswer;
        bool unanswered;
        std::string reason;
        std::string status = {};  // the HTTP status of memberAnswer, "200 OK" where empty
        std::string type = {};    // its content type, JSON where empty
    };
    const std::string rule = "只有群主和管理员能查看本群成员，本账号不能提取这个群。";
    const Shape shapes[] = {
        {"ec 7", true, "", false, "只有群主和管理员能查看本群成员，本账号不能提取这个群。"},
        {"another code", false, R"({"ec":11,"em":"denied"})", false,
         "服务器拒绝了读取（ec=11：denied）：" + rule},
        {"a count without members", false, R"({"ec":0,"count":50,"mems":null})", false,
         "服务器送来了本群的成员人数，却没有送来成员。" + rule},
        {"403 with an error page", false, "<html><body>403 Forbidden</body></html>", false,
         "服务器拒绝了读取（HTTP 403）：" + rule, "403 Forbidden", "text/html"},
        {"502 with nothing", false, "", false, "服务器出错（HTTP 502），请稍后重新提取。",
         "502 Bad Gateway", "text/html"},
        {"a login page", false, "<html><body><form id=\"login\"></form></body></html>", false,
         "服务器送来的答复不是成员列表。" + rule, "", "text/html; charset=utf-8"},
        {"ec 0 with neither a count nor members", false, R"({"ec":0,"em":""})", false,
         "服务器没有送来本群的成员人数和成员。只有群主和管理员能查看本群成员，本账号不能提取这个"
         "群。"},
        {"ec 0 with a count of 0", false, R"({"ec":0,"count":0,"mems":[]})", false,
         "服务器没有送来本群的成员人数和成员。只有群主和管理员能查看本群成员，本账号不能提取这个"
         "群。"},
        {"answers that stop", false, "", true,
         "服务器没有送来本群的成员人数。只有群主和管理员能查看本群成员，本账号不能提取这个群。"},
    };
    ASSERT_EQ(account[2].kind, GroupKind::Joined);
    const fs::path earlier = file("QQ群成员", account[2], "成员QQ号.txt");
    fs::create_directories(earlier.parent_path());
    const std::string earlierBytes = "10001\r\n10002\r\n";
    writeBytes(earlier, earlierBytes);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<RealGroup> refused = account;
        refused[2].adminsOnly = shape.adminsOnly;
        refused[2].memberAnswer = shape.memberAnswer;
        refused[2].unanswered = shape.unanswered;
        refused[2].memberStatus = shape.status;
        refused[2].memberType = shape.type;
        server.setGroups(refused);
        // Another group first, so that the refused group's answers of the shape before no longer
        // count and its box waits for the page to show it again.
        ASSERT_NO_FATAL_FAILURE(open(account[0]));
        ASSERT_NO_FATAL_FAILURE(open(account[2]));
        const std::size_t shownBefore = dialogs.shown.size();
        form.startCommand();
        ASSERT_TRUE(serveUntil([&] { return dialogs.shown.size() > shownBefore; }, 30'000));
        EXPECT_EQ(dialogs.shown.back().text, "“" + account[2].name + "”（" + account[2].gid +
                                                 "，我加入的）：" + shape.reason +
                                                 "\r本群原有的提取结果没有改动。");
        EXPECT_EQ(form.run().stage(), ExtractionRun::Stage::Idle);
        EXPECT_EQ(readBytes(earlier), earlierBytes);
        EXPECT_FALSE(fs::exists(file("QQ群成员邮箱", account[2], "成员QQ邮箱.txt")));
        // A group the history has never read completely leaves no trace of a refused read.
        EXPECT_FALSE(fs::exists(folder.path() / kHistoryFileName));
        // The page goes back to the group list once the report is read, as after any run.
        form.run().reportClosed();
    }
    // The answers that stop are heard as requests without answers: the run says so in its log.
    runLog.clear();
}

// A group the account managed, then only joined, then managed again: the refused read in
// between is no run of the history, so the third run compares with the first and finds that
// nobody joined or left.
TEST_F(RealRun, ADemotionInBetweenLeavesNoRunInTheHistory) {
    // The page is loaded again with the account's new roles; once the program has heard its group
    // list, the third group is opened.
    const auto reloadWithRole = [&](const std::vector<RealGroup>& groups, const std::string& role) {
        server.setGroups(groups);
        form.groupReader().backToGroupList();
        // The page being left goes on until the new one comes, and may hear the new roles first.
        ASSERT_TRUE(serveUntil(
            [&] { return browser.locationUrl() == server.memberPageUrl().toStdString(); }));
        ASSERT_TRUE(serveUntil([&] { return form.run().roles().textOf(groups[2].gid) == role; }));
        ASSERT_TRUE(onPage.showsGroup(account[0].gid));
        ASSERT_NO_FATAL_FAILURE(open(groups[2]));
        ASSERT_TRUE(serveUntil([&] { return form.groupRoleLabel->text().toStdString() == role; }));
    };
    std::vector<RealGroup> groups = account;
    groups[2].kind = GroupKind::Managed;
    server.setGroups(groups);
    ASSERT_NO_FATAL_FAILURE(open(groups[2]));
    const std::string first = runToReport();
    ASSERT_NE(first.find("提取完毕！50个邮箱"), std::string::npos) << first;

    groups[2].kind = GroupKind::Joined;
    groups[2].memberAnswer = R"({"ec":0,"em":""})";
    ASSERT_NO_FATAL_FAILURE(reloadWithRole(groups, "我加入的"));
    const std::size_t shownBefore = dialogs.shown.size();
    form.startCommand();
    ASSERT_TRUE(serveUntil([&] { return dialogs.shown.size() > shownBefore; }));
    const std::string refused = dialogs.shown.back().text;
    EXPECT_NE(refused.find("只有群主和管理员能查看本群成员"), std::string::npos) << refused;

    groups[2].kind = GroupKind::Managed;
    groups[2].memberAnswer.clear();
    ASSERT_NO_FATAL_FAILURE(reloadWithRole(groups, "我管理的"));
    const std::string third = runToReport();
    EXPECT_NE(third.find("相比：新加入0人，退出0人"), std::string::npos) << third;

    const auto runs = MemberHistory(folder.str()).runFigures(groups[2].gid);
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->size(), 2u);
}

TEST_P(RealRunAsking, ALoginThatRunsOutWhileTheGroupLoadsIsNamedInTheReport) {
    server.expireLoginDuring(account[1].gid, 3);
    ASSERT_NO_FATAL_FAILURE(open(account[1]));
    form.startCommand();
    ASSERT_TRUE(serveUntil([&] { return !dialogs.shown.empty(); }));
    const std::string report = dialogs.shown.back().text;
    EXPECT_EQ(
        report.rfind("登录已过期，请在页面上重新登录后再提取。\r提取未完成！页面显示本群有205个"
                     "成员，只读到了",
                     0),
        0u)
        << report;
    const std::string numbers = readBytes(file("QQ群成员", account[1], "成员QQ号.txt"));
    EXPECT_FALSE(numbers.empty());
    EXPECT_LT(numbers.size(),
              listFile(account[1], [](const RealMember& m) { return m.number; }).size());
}

// Cards that a spreadsheet would run are text in the sheets and stay as the page shows them in
// the lists.
TEST_F(RealRun, CardsThatLookLikeFormulasAreTextInTheSheetsAndUnchangedInTheLists) {
    ASSERT_NO_FATAL_FAILURE(open(account[2]));
    ASSERT_NE(runToReport().find("提取完毕！50个邮箱"), std::string::npos);
    expectFilesOf(account[2]);
    const std::string sheet =
        decodeAnsi(readBytes(file("QQ群成员号码Excel", account[2], "成员群名片(昵称).xls")));
    EXPECT_NE(sheet.find("'=1+1\t'@SUM(1,2)\t"), std::string::npos);
    EXPECT_NE(sheet.find("'-1+1\t'=HYPERLINK("), std::string::npos);
    const std::string cards =
        decodeAnsi(readBytes(file("QQ群成员群名片(昵称)", account[2], "成员群名片(昵称).txt")));
    EXPECT_NE(cards.find("\r\n=1+1,@SUM(1,2),"), std::string::npos);
}

// Two runs of a group between which members joined, left and changed their cards: the second
// report says how many, and the details workbook lists each change.
TEST_F(RealRun, ASecondRunNamesWhoJoinedLeftAndChangedSinceTheFirst) {
    ASSERT_NO_FATAL_FAILURE(open(account[2]));
    const std::string first = runToReport();
    ASSERT_NE(first.find("提取完毕！50个邮箱"), std::string::npos);
    EXPECT_EQ(first.find("与上次"), std::string::npos) << first;

    std::vector<RealGroup> later = account;
    RealGroup& group = later[2];
    const RealMember left = group.members[20];
    group.members.erase(group.members.begin() + 20);
    group.members[30].card = "改了名片";
    RealMember joined = group.members[5];
    joined.number = "99000001";
    joined.nick = "新来的";
    joined.card = "";
    joined.role = 2;
    group.members.push_back(joined);
    // The owner made a member an admin; the page shows no more than an icon for it.
    RealMember& madeAdmin = group.members[12];
    ASSERT_EQ(madeAdmin.role, 2);
    madeAdmin.role = 1;
    server.setGroups(later);

    ASSERT_NO_FATAL_FAILURE(open(group));
    const std::string second = runToReport();
    EXPECT_NE(second.find("提取完毕！50个邮箱"), std::string::npos) << second;
    EXPECT_NE(second.find("相比：新加入1人，退出1人，群名片或昵称改变1人，管理员变动1人。"),
              std::string::npos)
        << second;

    const fs::path book = file("QQ群成员详情(Excel)", group, "成员详情.xlsx");
    const std::vector<std::string> sheets = sheetNames(book);
    ASSERT_EQ(sheets, (std::vector<std::string>{sheets.at(0), "成员变动", "活跃度"}));
    const auto changes = readSheet(book, 2);
    ASSERT_TRUE(changes);
    std::string all;
    for (std::size_t r = 1; r < changes->rows.size(); ++r) {
        for (const std::string& cell : changes->texts(r, 8)) {
            all += cell + "|";
        }
        all += "\n";
    }
    EXPECT_EQ(changes->rows.size(), 5u) << all;
    EXPECT_NE(all.find("99000001"), std::string::npos) << all;
    EXPECT_NE(all.find(left.number), std::string::npos) << all;
    EXPECT_NE(all.find("改了名片"), std::string::npos) << all;
    EXPECT_NE(all.find("成为管理员|" + madeAdmin.number + "|"), std::string::npos) << all;

    // "活跃度" shows each member's role beside the names.
    const auto activity = readSheet(book, 3);
    ASSERT_TRUE(activity);
    ASSERT_EQ(activity->texts(0, 4), (std::vector<std::string>{"QQ号", "群名片", "昵称", "身份"}));
    std::size_t admins = 0;
    for (std::size_t r = 1; r < activity->rows.size(); ++r) {
        admins += activity->at(r, 3).text == "管理员" ? 1 : 0;
    }
    EXPECT_EQ(admins, 3u);  // the eighth member, the fiftieth and the one made an admin
}
