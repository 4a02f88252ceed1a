#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/MemberReport.h"
#include "page/Browser.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"
#include "results/BatchSummary.h"
#include "run/BatchCommand.h"
#include "run/BatchExtraction.h"
#include "run/BatchSchedule.h"
#include "run/BatchSettings.h"
#include "run/PageRest.h"
#include "run/PickedGroup.h"

// How a batch ended, as the summary window shows it.
struct BatchEnding {
    std::vector<BatchGroupResult> results;
    std::string summaryPath;  // UTF-8: the summary workbook in the details folder
    std::string problem;      // why the workbook could not be written; empty when it was
    std::string reportLine;   // the scheduled member report's line; empty when none was due
};

// The batch's control, apart from its windows: it starts a batch from the batch window, from the
// schedule or from the command line (`orvanta --batch`), holds it on a lost login, and ends it:
// the schedule counts the round, the summary is written beside the member details, named after
// the moment the batch ended, and the member report a schedule has due is written. A batch of
// the command line hands the command its lines and its exit code; any other shows its summary.
// The windows show what it gives and tell it the page's events.
class BatchController {
public:
    struct Setup {
        std::string appFolder;  // the results and the batch's settings
        std::string memberPageUrl;
    };
    // What the windows do for the batch.
    struct Window {
        // The start command, for each group's run.
        std::function<void()> startRun;
        // A line for the status bar.
        std::function<void(const std::string&)> showStatus;
        // The login ran out in a batch of the windows: the user is to log in again and go on.
        std::function<void()> loginLost;
        // The batch is over: its window and the tray's note go.
        std::function<void()> batchOver;
        // A batch of the windows ended so; not called while the program closes.
        std::function<void(const BatchEnding&)> showSummary;
    };
    // The member report a schedule has due at `now` (local time), as writeScheduledReport()
    // writes it; the history it reads lives apart from the Qt-free core.
    using ScheduledReport = std::function<std::string(
        const std::string& appFolder, const ReportSchedule& schedule, const std::tm& now)>;

    BatchController(const PickedGroup& picked, ExtractionRun& run, Browser& browser, Clock& clock,
                    const WindowLife& life, PageRest& pageRest, Setup setup,
                    ScheduledReport scheduledReport, Window window);
    ~BatchController();

    BatchExtraction& batch() { return *batch_; }
    const BatchExtraction& batch() const { return *batch_; }
    BatchSchedule& schedule() { return *schedule_; }
    // Whether a run, a batch or the command line's batch needs the page.
    bool busy() const;
    // Whether the command line's batch is going.
    bool commandGoing() const { return command_ != nullptr; }

    // Starts a batch of these groups with this pause between two of them.
    void start(std::vector<ChooserGroup> groups, int pauseSeconds);
    // The command line's batch: `groups` as asked, or the groups ticked last; its lines go to
    // `print`, and `done` gets the exit code. False, with nothing done, while a run or a batch
    // goes.
    bool runCommand(std::vector<std::string> groups, std::function<void(const std::string&)> print,
                    std::function<void(int)> done);

    // The page's events.
    void pageCompleted();
    void pageUnreachable();
    void serviceAnswered(const ServiceAnswer& answer);

private:
    void ended(const std::vector<BatchGroupResult>& results);
    void loginLost();
    BatchEnding summarise(const std::vector<BatchGroupResult>& results) const;
    // The one place where the batch's settings are read.
    BatchSettings savedSettings() const;

    ExtractionRun& run_;
    Browser& browser_;
    Clock& clock_;
    const WindowLife& life_;
    PageRest& pageRest_;
    Setup setup_;
    ScheduledReport scheduledReport_;
    Window window_;
    std::unique_ptr<BatchExtraction> batch_;
    std::unique_ptr<BatchSchedule> schedule_;
    std::unique_ptr<BatchCommand> command_;
    // A command that ends before its batch began is let go once events have run, never from
    // inside its own call.
    std::unique_ptr<Timer> commandGone_;
    // Whether the member page could not be loaded, the last time it was loaded.
    bool pageUnreachable_ = false;
};
