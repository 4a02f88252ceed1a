#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "history/RunRecords.h"
#include "page/Browser.h"
#include "page/MemberAnswers.h"
#include "platform/Timer.h"
#include "results/RunResults.h"
#include "run/LatestAsk.h"
#include "run/PageLoadWait.h"
#include "run/PickedGroup.h"
#include "run/RunFiles.h"
#include "run/RunNotices.h"

// One extraction run, from the start command to its report: it waits for the picked group's
// member page, lets the page load every member, reads the member rows once, writes the group's
// files and reports. It holds the run's stage, moves on its events (the start command, its own
// clocks, the page's answers, the reads' results) and gives values: its progress, each message
// for the user, and at its end a report. Whoever shows them does so in its own way.
class ExtractionRun {
public:
    enum class Stage {
        Idle,
        WaitingForGroupPage,  // armed by the start command; the run polls for the group's page
        Loading,              // the page wait: the member page is scrolled until it holds everyone
        Reading,              // the one read of every member row
        Reporting,            // the files are written and the report given, until it is read
        Closed,               // the window has closed; nothing of the run happens any more
    };

    // What the run is given once, for all its runs.
    struct Setup {
        // The system's version name, which picks the scan variant and the file-name form.
        std::string versionName;
        std::string appFolder;
        std::string memberPageUrl;
        std::string mailSuffix;
    };

    // How a run ended, for a batch: its outcome once its files are written (with the reason its
    // details workbook could not be written, if so), or why it ended without files.
    struct RunEnd {
        std::optional<RunOutcome> outcome;
        std::string failure;
        // Why the details workbook could not be written, and where it was to be.
        std::optional<Error> workbookError;
        std::filesystem::path workbook;
        // The member service would not give the group's members.
        std::optional<Refusal> refusal;
        // The account's role in the group, where the service's group list named it.
        std::optional<GroupRole> role;
        // The members read, for what the batch finds across its groups.
        MemberSnapshot members;
    };

    ExtractionRun(const PickedGroup& picked, Setup setup, Browser& browser, Clock& clock,
                  RunRecords& records, RunNotices notices);
    ~ExtractionRun();

    // The start command. True when the page shows the picked group, the one case in which the
    // window keeps the group's number first in its history.
    bool startCommand();
    // The page's renderer has ended: a run that loads or reads ends at once as cut short, and
    // the member page is loaded again.
    void pageGone();
    // An answer of the member service to the page's own request. A group list among them tells
    // the account's role in each group.
    void serviceAnswered(const ServiceAnswer& answer);
    // The roles kept from an earlier start, until the page's own group list comes.
    void knowRoles(GroupRoles roles) { roles_ = std::move(roles); }
    const GroupRoles& roles() const { return roles_; }
    // The report has been read: the run goes back to Idle, and after a read of the page the page
    // goes back to the group list.
    void reportClosed();
    // The window closes: the run ends in whatever stage it is, its clocks stop, its details
    // workbook is finished, and no tick, answer or command moves it again. A read it stops is
    // kept as stopped.
    void windowClosed();

    // In a batch, each run ends without a report and without a return to the group list, and
    // tells the batch instead; an empty function gives ordinary runs again.
    void setBatch(std::function<void(const RunEnd&)> onEnd) { batch_ = std::move(onEnd); }

    Stage stage() const { return stage_; }
    const Progress& progress() const { return progress_; }
    // The last run's outcome, once its files are written.
    std::optional<RunOutcome> outcome() const {
        return run_ && run_->written ? std::optional<RunOutcome>(run_->written->outcome)
                                     : std::nullopt;
    }
    // The page wait's scroller ticks since the wait last began.
    int scrollerTicks() const { return wait_.scrollerTicks(); }
    // Returns once the last run's details workbook is written, or could not be.
    void finishWorkbook();

    // Where the run's lines for the program's log go; it may be set at any time.
    void setLog(std::function<void(const std::string&)> log) { notices_.log = std::move(log); }

private:
    // One run's state, from begin() to its end: made afresh for each run, so that nothing of
    // the run before carries over.
    struct RunState {
        RunRequest request;
        // The page's renderer ended while the run loaded or read the page.
        bool pageGone = false;
        // The member service would not give the members, all or part of the way.
        std::optional<Refusal> refusal;
        // Why the run ended without files, for the batch.
        std::string failure;
        // The run's files, once written.
        std::optional<WrittenRun> written;
        // The read was judged by the service's answers rather than the page's texts.
        bool readByAnswers = false;
        std::optional<Error> workbookError;
        bool workbookWritten = false;
        // Whether the page goes back to the group list once the report is read.
        bool backToGroupList = false;
    };

    void show(std::string_view prefix, int value);
    void scanTick();
    void askGroupName(RunRequest request);
    void waitingTick();
    void begin(RunRequest request);
    void loadEnded();
    void readRows();
    void rowsRead(std::optional<MemberTable> read);
    void pageScrolled();
    void endWithoutFiles(RunReport::Outcome outcome, std::string batchReason, RunMessage message);
    void endWithFiles();
    void end(const ReadOutcome& read, const std::function<RunReport()>& report);
    // What came of the read whose files are written.
    ReadOutcome filesOutcome() const;
    // Keeps what came of the run's read apart from the history's runs; a line for the report,
    // and the log, when it could not be kept.
    std::string keepRead(const ReadOutcome& read);
    RunEnd runEnd() const;
    void backToIdle();
    RunReport filesReport();
    std::string reportText();
    std::optional<int> pickedMemberCount() const;
    std::optional<GroupRole> roleOfRun() const;
    // Where the run's details workbook is written.
    std::filesystem::path workbookPath() const;
    std::string countForReport() const;

    const PickedGroup& picked_;
    Setup setup_;
    // What the system's version name picks, once: the scan variant and the file-name form.
    ScanVariant variant_;
    NameForm form_;
    Browser& browser_;
    Clock& clock_;
    RunRecords& records_;
    RunNotices notices_;

    Progress progress_;
    std::function<void(const RunEnd&)> batch_;
    // The latest run, from its begin() until the next one begins.
    std::optional<RunState> run_;

    // The member service's answers to the page, and the wait that goes by them.
    MemberAnswers answers_;
    GroupRoles roles_;
    PageLoadWait wait_;
    // Polls for the group's page once the start command has armed the run.
    std::unique_ptr<Timer> scanner_;
    // Gives up on a read of the page that takes too long.
    std::unique_ptr<Timer> readLimit_;
    LatestAsk reads_;
    // The armed run has asked for the page's titles, to learn the group's name before it begins.
    bool titlesAsked_ = false;
    std::int64_t titlesAskedAt_ = 0;

    Stage stage_ = Stage::Idle;
};
