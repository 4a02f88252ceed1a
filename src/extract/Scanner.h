#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include "extract/ResultStore.h"
#include "platform/Browser.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"

class QComboBox;
class QLineEdit;

// The scanner and the result writer: polls until the browser shows the picked group's member
// page, lets the page load every member, reads the member rows once, writes the group's
// result files and ends the run.
class Scanner {
public:
    struct Fields {
        const QLineEdit* Text3;   // the system's version name, which picks the variant
        const QComboBox* Combo1;  // group number
        const QComboBox* Combo2;  // group name
    };
    struct Timers {
        Timer& Timer1;  // the scroller
        Timer& Timer2;  // runs the bar up to 100 once the results are written
        Timer& Timer4;  // this scanner
        Timer& Timer5;  // the completion report
    };

    Scanner(Fields fields, Timers timers, Browser& browser, Clock& clock, const WindowLife& life,
            std::string appFolder, std::function<void()> scrollWait);

    void Timer4Tick();

    // Returns once the last run's details workbook is written, or could not be.
    void finishWorkbook();
    // Why the last run's details workbook could not be written; empty when it was. Waits for the
    // workbook while it is still being written.
    std::string workbookProblem();

private:
    void endRun();
    // What every tick ends with; `currentCard` names the card file this tick wrote, if any.
    void finishingStep(ScanVariant variant, const std::string& currentCard, const MemberRows& rows);
    void renameSheets();

    Fields fields_;
    Timers timers_;
    Browser& browser_;
    Clock& clock_;
    const WindowLife& life_;
    std::string appFolder_;
    std::function<void()> scrollWait_;
    // While the page is not there yet, the finishing step's file work runs at most once a
    // second instead of on every tick.
    std::int64_t lastIdleFinish_ = -1;
    // The details workbook is written on a thread of its own while the run goes on.
    std::future<std::string> workbook_;
    std::string workbookProblem_;
};
