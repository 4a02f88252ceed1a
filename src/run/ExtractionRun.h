#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extract/MembershipChanges.h"
#include "extract/RunResults.h"
#include "page/MemberAnswers.h"
#include "platform/Browser.h"
#include "platform/Dialogs.h"
#include "platform/Timer.h"
#include "run/LoadPacing.h"
#include "run/PickedGroup.h"

struct MembershipSheets;
class ProgressDisplay;

// One extraction run, from the start command to the completion report: it waits for the picked
// group's member page, lets the page load every member, reads the member rows once, writes the
// group's files and reports. The run's stage is held here; the five timers are its clocks and
// its visible progress, switched as the run goes.
class ExtractionRun {
public:
    enum class Stage {
        Idle,
        WaitingForGroupPage,  // armed by the start command; scanTimer polls for the group's page
        Loading,              // the page wait: the member page is scrolled until it holds everyone
        Reading,              // the one read of every member row
        Writing,              // the group's files, its sheets and the rename step
        Finishing,            // the files are written; the bar runs up to its top
        Reporting,            // the run has ended: the report, then back to Idle
        Closed,               // the window has closed; nothing of the run happens any more
    };

    // What the run needs of the window: the group shown, the system's version name (which picks
    // the variant and the file-name form), and the start command's walk of the number history.
    struct Window {
        const PickedGroup& picked;
        std::string versionName;
        // Puts the number first in the window's history of numbers; the walk lets events run.
        std::function<void()> keepNumberFirst;
    };
    struct Timers {
        Timer& scrollTimer;      // the scroller
        Timer& finishTimer;      // runs the bar up to its top once the results are written
        Timer& pageReaderTimer;  // group identification
        Timer& scanTimer;        // polls for the group's page, then runs the scan
        Timer& reportTimer;      // shows the report once the run has ended
    };

    // How a run ended, for a batch: its outcome once its files are written (with the reason its
    // details workbook could not be written, if so), or why it ended without files.
    struct RunEnd {
        std::optional<RunOutcome> outcome;
        std::string failure;
        std::string workbookProblem;
        // The member service would not give the group's members.
        std::optional<Refusal> refusal;
        // The members read, for what the batch finds across its groups.
        MemberSnapshot members;
    };

    ExtractionRun(Window window, Timers timers, ProgressDisplay& progress, Browser& browser,
                  Dialogs& dialogs, Clock& clock, std::string appFolder, std::string memberPageUrl);
    ~ExtractionRun();

    // The start command.
    void startCommandClicked();
    // The page wait: the count, then the page scrolled until it holds every member; it ends on
    // the run's events.
    void ScrollWait();
    void scrollTick();
    void finishTick();
    void scanTick();
    void reportTick();
    // The page's renderer has ended: a run that loads or reads ends at once as cut short, and
    // the member page is loaded again.
    void pageGone();
    // An answer of the member service to the page's own request.
    void serviceAnswered(const ServiceAnswer& answer);
    // The window closes: the run ends in whatever stage it is, its clocks stop, its details
    // workbook is finished, and no tick, answer or command moves it again.
    void windowClosed();

    // In a batch, each run ends without a report box and without a return to the group list,
    // and tells the batch instead; an empty function gives ordinary runs again.
    void setBatch(std::function<void(const RunEnd&)> onEnd) { batch_ = std::move(onEnd); }

    // Lines for the program's log: what the run decided and why, for whoever looks into a run.
    std::function<void(const std::string&)> log;

    Stage stage() const { return stage_; }
    // The last run's outcome, once its files are written.
    const std::optional<RunOutcome>& outcome() const { return outcome_; }
    // Returns once the last run's details workbook is written, or could not be.
    void finishWorkbook();

    // Scroller ticks since the page wait began.
    std::int16_t ScrollCount = 0;

private:
    void startCommand();
    bool groupPageShown(const std::string& number) const;
    void askGroupName(RunRequest request);
    void waitingTick();
    void begin(RunRequest request);
    void loadEnded();
    void rowsRead(std::optional<MemberTable> read);
    void askForCount();
    void countAgainLater();
    void startPacing(int memberCount);
    void pulse();
    void checkLoadEnded();
    void endWithoutResults();
    void backToIdle();
    // The group's load as the page's own answers tell it.
    GroupLoad serviceLoad() const;
    // Whether this run goes by the page's answers rather than its texts.
    bool answersSpeak() const;
    void answersFellSilent();
    void endRefused();
    MembershipSheets keepInHistory(const RunRequest& run);
    // Whether the finishing bar may climb on this tick.
    bool finishingMayClimb() const;
    void endOnceFinishingShown();
    void pollLoadState();
    void loadStateRead(const LoadState& state, std::int64_t askedAt);
    void scrollPage();
    std::string report();
    // The picked group's member count, as the page reader last read it.
    std::optional<int> pickedMemberCount() const;
    // What every scanning tick ends with; `currentCard` names the card file this tick wrote.
    // Returns the sheets that could not be written.
    WriteFailures finishingStep(ScanVariant variant, const std::string& currentCard,
                                const MemberRows& rows, bool letEventsRun = false);

    Window window_;
    // What the system's version name picks, once: the scan variant and the file-name form.
    ScanVariant variant_;
    NameForm form_;
    Timers timers_;
    ProgressDisplay& progress_;
    Browser& browser_;
    Dialogs& dialogs_;
    Clock& clock_;
    std::string appFolder_;
    std::string memberPageUrl_;

    std::function<void(const RunEnd&)> batch_;
    std::optional<RunRequest> request_;
    std::optional<RunOutcome> outcome_;

    // The page wait: its decisions, the timer that looks for arrived rows between the
    // scroller's ticks, and the one count of the page that may be in flight.
    std::optional<LoadPacing> pacing_;
    std::unique_ptr<Timer> loadPoll_;
    std::optional<std::int64_t> countInFlightSince_;
    // The page reads of the run in flight, and since when; an answer to an older read is dropped.
    unsigned reads_ = 0;
    std::optional<std::int64_t> titlesAskedAt_;
    std::optional<std::int64_t> bodyAskedAt_;
    std::optional<std::int64_t> rowsAskedAt_;
    // The count wait: since when it asks, and when it asks again.
    std::int64_t countSince_ = 0;
    std::optional<std::int64_t> countRetryAt_;
    unsigned countsAsked_ = 0;

    // While the page is not there yet, the finishing step's file work runs at most once a
    // second instead of on every tick.
    std::int64_t lastIdleFinish_ = -1;
    // The details workbook is written on a thread of its own while the run goes on.
    std::future<std::string> workbook_;
    std::string workbookProblem_;

    // The member service's answers to the page, and what they said of this run's group.
    MemberAnswers answers_;
    std::optional<Refusal> refusal_;
    // Set when the page's requests were heard but this run heard none of their answers.
    bool answersSilent_ = false;
    // Why a read was taken as short of the group, beyond its numbers.
    std::string shortReason_;
    // The members read, and the lines the membership history adds to the report.
    MemberSnapshot members_;
    std::vector<std::string> historyNotes_;

    // Set when the run is gone: the page's answers to its reads may come later still.
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
    Stage stage_ = Stage::Idle;
    bool startCommandRunning_ = false;
    bool waitOver_ = false;
    // Set when the page's renderer ends; cleared when a run begins.
    bool pageGone_ = false;
    // Set when the page shows another group while the run loads.
    bool groupSwitched_ = false;
};
