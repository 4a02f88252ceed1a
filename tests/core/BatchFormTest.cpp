// What the batch window decides, without the window: the chooser's reads, the list and its ticks,
// the notes, the start with its kept settings, the schedule's choices and the next round's time.
#include <memory>
#include <string>
#include <vector>

#include "core/RunFixture.h"
#include "platform/LocalTime.h"
#include "platform/WindowLife.h"
#include "run/BatchController.h"
#include "run/BatchForm.h"

namespace {

class BatchFormTest : public RunTest {
protected:
    BatchFormTest() {
        open();
        browser.chooser = {{"111", "一班", "我创建的群"},
                           {"222", "二班", "我创建的群"},
                           {"333", "三班", "我加入的群"}};
        showGroup("111", "5");
        clock.advance(100);
        control = std::make_unique<BatchController>(
            reader->picked(), *run, browser, clock, life, rest,
            BatchController::Setup{folder.str(), kTestMemberPage}, nullptr,
            BatchController::Window{
                .startRun = [] {},
                .showStatus = [](const std::string&) {},
                .loginLost = [] {},
                .batchOver = [] {},
                .showSummary = [](const BatchEnding&) {},
            });
    }

    void makeForm() {
        form = std::make_unique<BatchForm>(
            browser, clock, life, *control, folder.str(),
            BatchForm::Events{
                .showNote = [this](const std::string& text) { notes.push_back(text); },
                .groupsFound = [this] { ++listed; },
            });
    }

    WindowLife life;
    PageRest rest{browser, clock, [this] { return control && control->busy(); }};
    std::unique_ptr<BatchController> control;
    std::unique_ptr<BatchForm> form;
    std::vector<std::string> notes;
    int listed = 0;
};

}  // namespace

// The first time every group is ticked, under the chooser's headings, and the note counts the
// ticked groups the account only joined.
TEST_F(BatchFormTest, ListsTheChoosersGroupsEveryOneTickedTheFirstTime) {
    makeForm();
    form->begin();
    ASSERT_EQ(listed, 1);
    const std::vector<BatchForm::Entry> entries = form->entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_TRUE(entries[0].heading);
    EXPECT_EQ(entries[0].text, "我创建的群");
    EXPECT_EQ(entries[1], (BatchForm::Entry{false, "一班（111，我创建的）", "111", true}));
    EXPECT_TRUE(entries[3].heading);
    EXPECT_EQ(entries[4].number, "333");
    EXPECT_TRUE(entries[4].ticked);
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes.back().find("共3个QQ群"), std::string::npos);
    EXPECT_NE(notes.back().find("勾选的群中有1个是本账号只加入的群"), std::string::npos);
    form->ticksChanged({"111"});
    EXPECT_EQ(notes.back().find("只加入"), std::string::npos);
}

// A start keeps the ticks and the choices, which the next window opens with, and starts the
// batch with the pause and the schedule asked for.
TEST_F(BatchFormTest, AStartKeepsTheChoicesForTheNextWindow) {
    makeForm();
    form->begin();
    const BatchForm::Choices choices{.repeat = true,
                                     .repeatHours = 6,
                                     .pauseSeconds = 9,
                                     .report = {ReportSchedule::Every::Days, 4}};
    EXPECT_EQ(form->start({}, choices), BatchForm::Start::NothingTicked);
    EXPECT_EQ(notes.back(), "请至少勾选一个QQ群。");
    EXPECT_EQ(form->start({"222"}, choices), BatchForm::Start::Started);
    EXPECT_TRUE(control->batch().running());
    EXPECT_EQ(control->batch().pauseMs(), 9000);
    EXPECT_TRUE(control->schedule().repeating());
    EXPECT_EQ(control->schedule().hours(), 6);
    EXPECT_EQ(form->start({"222"}, choices), BatchForm::Start::Busy);

    const BatchSettings kept = loadBatchSettings(folder.str());
    EXPECT_EQ(kept.groups, (std::vector<std::string>{"222"}));
    EXPECT_EQ(kept.repeatHours, 6);
    EXPECT_EQ(kept.pauseSeconds, 9);
    EXPECT_EQ(kept.report, choices.report);

    control->batch().cancel();
    form.reset();
    makeForm();
    EXPECT_EQ(form->openingChoices(), choices);
    form->begin();
    const std::vector<BatchForm::Entry> entries = form->entries();
    EXPECT_FALSE(entries[1].ticked);
    EXPECT_TRUE(entries[2].ticked);
    EXPECT_FALSE(entries[4].ticked);

    // Unticking the schedule stops it, and it is kept so.
    form->repeatChosen(false);
    EXPECT_FALSE(control->schedule().repeating());
    EXPECT_EQ(loadBatchSettings(folder.str()).repeatHours, 0);
    EXPECT_EQ(form->nextRoundText(), "没有定时提取。");
}

// The next round's time is the program's clock's, in local time.
TEST_F(BatchFormTest, TheNextRoundIsDueOnTheProgramsClock) {
    makeForm();
    control->schedule().repeat({browser.chooser[0]}, 2);
    const std::tm due = localTime(clock.wallTime() + 2 * 3600);
    char expected[32] = {};
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M", &due);
    EXPECT_EQ(form->nextRoundText(),
              std::string("下一轮定时提取：") + expected + "（程序开着时按时进行）");
}

// Without a login nothing is read; a chooser the page has not filled is read a few times more,
// then the window says that no group was found.
TEST_F(BatchFormTest, SaysWhenNobodyIsLoggedInOrNoGroupIsFound) {
    browser.url = kTestMemberPage;
    makeForm();
    form->begin();
    EXPECT_EQ(notes, (std::vector<std::string>{BatchForm::kNotLoggedIn}));
    EXPECT_EQ(browser.chooserReads, 0);

    showGroup("111", "5");
    browser.chooser.clear();
    notes.clear();
    form.reset();
    makeForm();
    form->begin();
    clock.advance(BatchForm::kChooserReads * BatchForm::kChooserRetryMs);
    EXPECT_EQ(browser.chooserReads, BatchForm::kChooserReads);
    EXPECT_EQ(notes, (std::vector<std::string>{BatchForm::kNoGroups}));
    EXPECT_EQ(listed, 0);
}
