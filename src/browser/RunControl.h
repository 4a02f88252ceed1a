#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Browser.h"
#include "platform/Dialogs.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"

class QComboBox;
class ProgressDisplay;

// Starts, paces and ends a run: the start command, the page-loading wait with its scroller,
// the progress timer, and the completion report that returns to group selection.
class RunControl {
public:
    struct Fields {
        QComboBox* Combo1;  // group number, with the history of numbers as its list
        QComboBox* Combo2;  // group name
        QComboBox* Combo3;  // member count (never shown)
    };
    struct Timers {
        Timer& Timer1;  // the scroller
        Timer& Timer2;  // runs the bar up to 100 once the results are written
        Timer& Timer3;  // group identification
        Timer& Timer4;  // the scanner
        Timer& Timer5;  // the completion report
    };

    // workbookProblem says why the run's details workbook could not be written (empty when it
    // was), for the completion report.
    RunControl(Fields fields, Timers timers, ProgressDisplay& progress, Browser& browser,
               Dialogs& dialogs, Clock& clock, const WindowLife& life, std::string appFolder,
               std::string memberPageUrl, std::function<std::string()> workbookProblem);

    void command1Click();
    // Returns when the member page has been scrolled far enough to hold every member.
    void ScrollWait();
    void Timer1Tick();
    void Timer2Tick();
    void Timer5Tick();

    // Scroller ticks since the page-loading wait began.
    std::int16_t ScrollCount = 0;

private:
    void startCommand();
    void putNumberAtHeadOfHistory();
    void countLoadedRows();

    Fields fields_;
    Timers timers_;
    ProgressDisplay& progress_;
    Browser& browser_;
    Dialogs& dialogs_;
    Clock& clock_;
    const WindowLife& life_;
    std::string appFolder_;
    std::string memberPageUrl_;
    std::function<std::string()> workbookProblem_;

    bool startCommandRunning_ = false;
    // While the page wait runs: the member rows the page holds, as last counted (-1 before the
    // first count of this wait).
    bool waiting_ = false;
    int loadedRows_ = -1;
    unsigned countsAsked_ = 0;
    unsigned countTaken_ = 0;
};
