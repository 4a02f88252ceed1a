#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/MemberReport.h"
#include "page/Browser.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"
#include "run/BatchSettings.h"
#include "run/LatestAsk.h"

class BatchController;

// What the batch window decides, apart from the window: it reads the page's chooser, a few times
// more while the page is still filling it; it lists the groups with the account's role, ticked as
// they were last time (every group the first time); it says how many ticked groups the account
// only joined; it starts the batch, with the schedule when asked, and keeps the ticked groups,
// the schedule, the pause and the report for the next start; it holds, resumes and cancels the
// batch; and it words each note the window shows.
class BatchForm {
public:
    // The page may fill its chooser only once it is opened: a few more reads are given to it.
    static constexpr int kChooserReads = 6;
    static constexpr int kChooserRetryMs = 500;
    // The report's interval in days, and the schedule's first hours, as the window offers them.
    static constexpr int kFewestReportDays = 1;
    static constexpr int kMostReportDays = 90;
    static constexpr int kFirstRepeatHours = 24;

    // The choices of the window besides its ticks.
    struct Choices {
        bool repeat = false;
        int repeatHours = kFirstRepeatHours;
        int pauseSeconds = BatchSettings::kDefaultPauseSeconds;
        ReportSchedule report;
        bool operator==(const Choices&) const = default;
    };
    // One line of the window's list: a chooser's section heading, or a group with its tick.
    struct Entry {
        bool heading = false;
        std::string text;
        std::string number;  // the group's; empty for a heading
        bool ticked = false;
        bool operator==(const Entry&) const = default;
    };
    struct Events {
        // The note above the list changed.
        std::function<void(const std::string&)> showNote;
        // The chooser's groups were found: the window lists entries().
        std::function<void()> groupsFound;
    };

    BatchForm(Browser& browser, Clock& clock, const WindowLife& life, BatchController& control,
              std::string appFolder, Events events);
    ~BatchForm();

    // The choices as the window opens: the schedule going, else the saved ones.
    Choices openingChoices() const;
    // Reads the page's chooser, or says that nobody is logged in.
    void begin();
    bool groupsKnown() const { return !found_.empty(); }
    std::vector<Entry> entries() const;
    // The found groups of these numbers, in the chooser's order.
    std::vector<ChooserGroup> groupsOf(const std::vector<std::string>& numbers) const;
    // The note on the ticks, while no batch goes.
    void ticksChanged(const std::vector<std::string>& tickedNumbers);

    enum class Start { Started, Busy, NothingTicked };
    // Starts the batch of the ticked groups with these choices, and keeps them.
    Start start(const std::vector<std::string>& tickedNumbers, const Choices& choices);
    // Unticking the schedule stops it at once; ticking it takes effect with the next start.
    void repeatChosen(bool on);
    void reportChosen(const ReportSchedule& report);
    // When the schedule's next round is due, or that there is no schedule.
    std::string nextRoundText() const;
    // The batch holds on a lost login.
    std::string loginLostNote() const;
    bool batchGoing() const;
    bool waitingForLogin() const;
    // Goes on after a lost login, when the batch waits for one.
    void resume();
    // Ends a going batch after its current group.
    void cancel();
    // The window closes: the reads end, and a going batch ends after its current group.
    void closed();

    static constexpr const char* kNotLoggedIn =
        "你还没有登录！请先在主窗口里登录QQ群成员管理页面，再打开批量提取。";
    static constexpr const char* kNoGroups =
        "没有找到QQ群。请在主窗口的页面上打开“选择QQ群”后再试。";

private:
    void readGroups();
    std::string tickedNote(const std::vector<ChooserGroup>& ticked) const;
    // The one place where the batch's settings are read, and where they are kept.
    BatchSettings savedSettings() const;
    void keep(const BatchSettings& settings) const;

    Browser& browser_;
    Clock& clock_;
    const WindowLife& life_;
    BatchController& control_;
    std::string appFolder_;
    Events events_;
    std::vector<ChooserGroup> found_;
    std::vector<std::string> savedGroups_;
    std::unique_ptr<Timer> retry_;
    int readsLeft_ = 0;
    bool reading_ = false;
    LatestAsk reads_;
};
