#include "run/ExtractionRun.h"

#include <algorithm>

#include "Settings.h"
#include "page/PageAddress.h"
#include "page/PageText.h"
#include "platform/FilePath.h"
#include "platform/LocalTime.h"
#include "run/RunRules.h"

namespace {

// How often the armed run looks whether the browser shows the group's page.
constexpr int kScanMs = 1;

// A refusal as the run's report named it: the owners-and-admins rule wherever the report gave it.
ReadOutcome refusedRead(const Refusal& refusal, std::optional<GroupRole> role) {
    ReadOutcome read;
    read.kind = ReadOutcome::Kind::Refused;
    if (refusal.kind == Refusal::Kind::LoginExpired) {
        read.refusal = ReadOutcome::Refusal::LoginLost;
    } else if (ownersAndAdminsOnly(refusal, role)) {
        read.refusal = ReadOutcome::Refusal::OwnersAndAdminsOnly;
    } else {
        switch (refusal.kind) {
            case Refusal::Kind::NoMembers:
                read.refusal = ReadOutcome::Refusal::NoCountNorMembers;
                break;
            case Refusal::Kind::CountWithoutMembers:
                read.refusal = ReadOutcome::Refusal::CountWithoutMembers;
                break;
            case Refusal::Kind::NoCount:
                read.refusal = ReadOutcome::Refusal::NoCount;
                break;
            case Refusal::Kind::ServiceError:
                read.refusal = ReadOutcome::Refusal::ServiceError;
                read.errorCode = refusal.httpStatus;
                break;
            case Refusal::Kind::Unreadable:
                read.refusal = ReadOutcome::Refusal::Unreadable;
                break;
            case Refusal::Kind::LoginExpired:
            case Refusal::Kind::NotAdmin:
            case Refusal::Kind::Other:
                read.refusal = ReadOutcome::Refusal::Other;
                read.errorCode = refusal.errorCode;
                break;
        }
    }
    return read;
}

ReadOutcome stoppedRead(ReadOutcome::Stop stop) {
    ReadOutcome read;
    read.kind = ReadOutcome::Kind::Stopped;
    read.stop = stop;
    return read;
}

}  // namespace

ExtractionRun::ExtractionRun(const PickedGroup& picked, Setup setup, Browser& browser, Clock& clock,
                             RunRecords& records, RunNotices notices)
    : picked_(picked),
      setup_(std::move(setup)),
      variant_(scanVariantFor(setup_.versionName)),
      form_(variant_ == ScanVariant::Staged ? NameForm::GroupNamed
                                            : nameFormFor(setup_.versionName)),
      browser_(browser),
      clock_(clock),
      records_(records),
      notices_(std::move(notices)),
      wait_(browser, clock, answers_,
            PageLoadWait::Events{
                .scrolled = [this] { pageScrolled(); },
                .ended = [this] { loadEnded(); },
                .log =
                    [this](const std::string& line) {
                        if (notices_.log) {
                            notices_.log(line);
                        }
                    },
            }),
      scanner_(clock.createTimer(kScanMs, false, [this] { scanTick(); })),
      readLimit_(clock.createTimer(static_cast<int>(PageLoadWait::kPageReadLimitMs), false, [this] {
          readLimit_->setEnabled(false);
          if (stage_ == Stage::Reading) {
              rowsRead(std::nullopt);
          }
      })) {}

ExtractionRun::~ExtractionRun() {
    finishWorkbook();
}

void ExtractionRun::show(std::string_view prefix, int value) {
    progress_ = Progress{prefix, std::clamp(value, 0, Progress::kMaximum)};
    if (notices_.progress) {
        notices_.progress(progress_);
    }
}

// ---- The start command ----

bool ExtractionRun::startCommand() {
    if (stage_ == Stage::Closed) {
        return false;
    }
    const std::string title(kApplicationTitle);
    show(kStartingPrefix, 0);
    // The run is armed whatever the checks below find: it begins by itself as soon as the
    // browser shows the group's member page.
    scanner_->setEnabled(true);
    if (stage_ == Stage::Idle) {
        stage_ = Stage::WaitingForGroupPage;
    }

    const std::string url = browser_.locationUrl();
    const auto tell = [this, &title](std::string text) {
        if (notices_.message) {
            notices_.message(RunMessage{std::move(text), title});
        }
    };
    if (!showsPickedGroup(url)) {
        tell(notLoggedInMessage());
        return false;
    }
    if (!isGroupNumber(picked_.number)) {
        tell(missingNumberMessage());
        return false;
    }
    if (!isGroupPage(url, picked_.number)) {
        browser_.navigate(setup_.memberPageUrl);
        browser_.refresh();
        wait_.runScroller(true);
        return false;
    }
    return true;
}

// ---- Waiting for the group's page ----

void ExtractionRun::scanTick() {
    if (stage_ != Stage::WaitingForGroupPage) {
        scanner_->setEnabled(false);
        return;
    }
    const std::string& number = picked_.number;
    if (!isGroupPage(browser_.locationUrl(), number)) {
        titlesAsked_ = false;
        waitingTick();
        return;
    }
    if (titlesAsked_) {
        // A page that does not answer leaves the picked group's name.
        if (clock_.nowMs() - titlesAskedAt_ >= PageLoadWait::kPageReadLimitMs) {
            titlesAsked_ = false;
            reads_.drop();
            begin(
                RunRequest{ResultTarget{setup_.appFolder, form_, picked_.name, number}, variant_});
        }
        return;
    }
    askGroupName(RunRequest{ResultTarget{setup_.appFolder, form_, {}, number}, variant_});
}

// The address names a newly opened group before the page reader has read its title, so the
// picked group's name may still be the one shown before: the name comes from the page's title, as
// the page reader takes it, and the run waits while that title shows another number.
void ExtractionRun::askGroupName(RunRequest request) {
    titlesAsked_ = true;
    titlesAskedAt_ = clock_.nowMs();
    browser_.readGroupTitles([this, read = reads_.ask(),
                              request](const GroupTitles& titles) mutable {
        if (!read.current() || stage_ != Stage::WaitingForGroupPage) {
            return;
        }
        titlesAsked_ = false;
        const GroupFields shown = readGroupFields(titles);
        if (shown.number != request.target.groupNumber) {
            waitingTick();
            return;
        }
        request.target.groupName = cleanGroupName(shown.name, NameCleaning::WithoutQuestionMark);
        begin(std::move(request));
    });
}

// In the staged variant the bar runs up to its top while the run waits, as long as the boxes
// show a group.
void ExtractionRun::waitingTick() {
    if (variant_ == ScanVariant::Staged && !progress_.full() && !picked_.number.empty() &&
        !picked_.name.empty()) {
        show(kFinishingPrefix, Progress::kMaximum);
    }
}

// The run begins: from here on it keeps to the group it was started for.
void ExtractionRun::begin(RunRequest request) {
    scanner_->setEnabled(false);
    // The last run's workbook is finished before its state goes.
    finishWorkbook();
    run_.emplace();
    run_->request = std::move(request);

    stage_ = Stage::Loading;
    wait_.begin(run_->request.target.groupNumber);
}

// The page wait is over: the page holds every member, or could not be seen complete.
void ExtractionRun::loadEnded() {
    if (stage_ != Stage::Loading) {
        return;
    }
    RunState& run = *run_;
    if (wait_.groupSwitched()) {
        endWithoutFiles(RunReport::Outcome::GroupSwitched, "提取中页面换成了另一个群",
                        RunMessage{groupSwitchedMessage(), std::string(kApplicationTitle)});
        return;
    }
    run.refusal = wait_.refusal();
    if (run.refusal && wait_.serviceLoad().loaded == 0) {
        // The service refused before a single member came: nothing is written, and the group's
        // earlier files stay as they are.
        const Refusal refusal = *run.refusal;
        const ResultTarget& target = run.request.target;
        const std::optional<GroupRole> role = roles_.of(target.groupNumber);
        const std::string label = groupLabel(
            target.groupName.empty() ? picked_.name : target.groupName, target.groupNumber, role);
        endWithoutFiles(
            RunReport::Outcome::Refused, refusalMessage(refusal, role),
            RunMessage{refusedReport(label, refusal, role, groupHasResults(run.request)), "提示"});
        return;
    }
    if (run.request.variant == ScanVariant::Record) {
        show(kFinishingPrefix, Progress::kMaximum);
    }
    stage_ = Stage::Reading;
    readRows();
}

void ExtractionRun::readRows() {
    if (run_->pageGone) {
        rowsRead(std::nullopt);
        return;
    }
    readLimit_->setEnabled(true);
    browser_.readMemberRows([this, read = reads_.ask()](const std::optional<MemberTable>& table) {
        if (!read.current() || stage_ != Stage::Reading) {
            return;
        }
        rowsRead(table);
    });
}

void ExtractionRun::rowsRead(std::optional<MemberTable> read) {
    readLimit_->setEnabled(false);
    reads_.drop();
    wait_.stop();
    RunState& run = *run_;
    const GroupLoad load = wait_.serviceLoad();
    // The service's answers count only where this load's answers were heard: silence is no
    // answer, and the page's texts speak instead.
    run.readByAnswers = wait_.byAnswers() && load.answers > 0;
    const LoadFacts facts{
        .readFailed = run.pageGone || !read,
        .answers = run.readByAnswers ? std::optional<GroupLoad>(load) : std::nullopt,
        .members = run.readByAnswers ? wait_.serviceMembers() : std::nullopt,
        .refusal = run.refusal,
        .countSeen = wait_.memberCount(),
        .pickedCount = pickedMemberCount(),
    };
    run.written = writeRunFiles(run.request, std::move(read), facts, records_,
                                localTime(clock_.wallTime()), setup_.mailSuffix);
    endWithFiles();
}

void ExtractionRun::pageScrolled() {
    // While the page loads, the bar climbs towards the group's member count.
    const std::optional<int> loading =
        stage_ == Stage::Loading ? wait_.memberCount() : std::nullopt;
    const std::string memberCount = loading ? std::to_string(*loading) : picked_.memberCount;
    const std::string& number = run_ && loading ? run_->request.target.groupNumber : picked_.number;
    if (progressBoundPassed(memberCount, number, progress_.value)) {
        show(kLoadingPrefix, std::min(progress_.value + 1, Progress::kMaximum));
    }
}

void ExtractionRun::serviceAnswered(const ServiceAnswer& answer) {
    if (answer.groups && roles_.learn(*answer.groups) && notices_.rolesChanged) {
        notices_.rolesChanged(roles_);
    }
    answers_.add(answer);
    if (stage_ == Stage::Loading) {
        wait_.answerHeard(answer);
    }
}

void ExtractionRun::pageGone() {
    if (stage_ == Stage::Closed) {
        return;
    }
    const bool running = stage_ == Stage::Loading || stage_ == Stage::Reading;
    if (running) {
        run_->pageGone = true;
    }
    browser_.navigate(setup_.memberPageUrl);
    if (stage_ == Stage::Reading) {
        rowsRead(std::nullopt);
    } else if (stage_ == Stage::Loading) {
        wait_.pageGone();
    }
}

// ---- The end of a run ----

void ExtractionRun::endWithoutFiles(RunReport::Outcome outcome, std::string batchReason,
                                    RunMessage message) {
    wait_.stop();
    run_->failure = std::move(batchReason);
    const ReadOutcome read = outcome == RunReport::Outcome::Refused && run_->refusal
                                 ? refusedRead(*run_->refusal, roleOfRun())
                                 : stoppedRead(ReadOutcome::Stop::GroupSwitched);
    end(read, [&] { return RunReport{outcome, std::move(message), {}, false}; });
}

// The run's files are written: the report says what became of them, and once it is read the
// page goes back to the group list.
void ExtractionRun::endWithFiles() {
    if (!batch_) {
        show(kFinishingPrefix, Progress::kMaximum);
    }
    run_->backToGroupList = true;
    end(filesOutcome(), [this] { return filesReport(); });
}

ReadOutcome ExtractionRun::filesOutcome() const {
    const WrittenRun& written = *run_->written;
    const RunOutcome& outcome = written.outcome;
    ReadOutcome read;
    if (written.keptInHistory == true) {
        read.kind = ReadOutcome::Kind::Complete;
    } else if (run_->refusal) {
        read = refusedRead(*run_->refusal, roleOfRun());
    } else if (outcome.cutShort) {
        read.kind = ReadOutcome::Kind::CutShort;
    } else {
        // Files that could not be written, or else the history.
        read.kind = ReadOutcome::Kind::NotWritten;
        read.filesFailed = written.keptInHistory ? 0 : static_cast<int>(outcome.failures.size());
    }
    read.membersRead = outcome.rowsRead;
    read.membersShown = outcome.membersShown;
    // As the report names the count: a page read by its texts that showed none while it was
    // read may show the group's by now.
    if (!read.membersShown && !run_->readByAnswers) {
        read.membersShown = pickedMemberCount();
    }
    return read;
}

std::string ExtractionRun::keepRead(const ReadOutcome& read) {
    ResultTarget group = run_->request.target;
    if (group.groupName.empty()) {
        group.groupName = picked_.name;
    }
    std::string problem = records_.keepLatestRead(group, localTime(clock_.wallTime()), read);
    if (!problem.empty() && notices_.log) {
        notices_.log(problem);
    }
    return problem;
}

// Every run ends here, and what came of its read is kept. In a batch it goes back to Idle and
// tells the batch; otherwise it gives its report and waits in Reporting until the report has been
// read.
void ExtractionRun::end(const ReadOutcome& read, const std::function<RunReport()>& report) {
    std::string readProblem = keepRead(read);
    // A complete run is in the history, which is all the overview needs of its read; a history
    // that could not take the run is in the report already.
    if (read.kind == ReadOutcome::Kind::Complete ||
        (read.kind == ReadOutcome::Kind::NotWritten && read.filesFailed == 0)) {
        readProblem.clear();
    }
    if (batch_) {
        finishWorkbook();
        const RunEnd ended = runEnd();
        backToIdle();
        // A copy, as the batch may end itself, and with it this function, from inside it.
        const auto onEnd = batch_;
        onEnd(ended);
        return;
    }
    stage_ = Stage::Reporting;
    RunReport told = report();
    if (!readProblem.empty()) {
        told.message.text += '\r' + readProblem;
    }
    if (notices_.report) {
        notices_.report(told);
    }
}

ExtractionRun::RunEnd ExtractionRun::runEnd() const {
    const RunState& run = *run_;
    RunEnd ended;
    ended.failure = run.failure;
    ended.workbookError = run.workbookError;
    ended.workbook = workbookPath();
    ended.refusal = run.refusal;
    ended.role = roleOfRun();
    if (run.written) {
        ended.outcome = run.written->outcome;
        ended.members = run.written->members;
    }
    return ended;
}

RunReport ExtractionRun::filesReport() {
    const RunOutcome& outcome = run_->written->outcome;
    RunReport report;
    report.outcome = outcome.cutShort ? RunReport::Outcome::CutShort : RunReport::Outcome::Complete;
    report.message = RunMessage{reportText(), "提示"};
    report.earlierKept = outcome.earlierKept;
    report.filesWritten = run_->written->filesWritten;
    if (run_->workbookWritten) {
        report.filesWritten.push_back(utf8FromPath(workbookPath()));
    }
    return report;
}

void ExtractionRun::reportClosed() {
    if (stage_ != Stage::Reporting) {
        return;
    }
    // After a run that read the page, the page goes back to the group list for the next group;
    // one that ended without reading leaves the page as the user sees it.
    if (run_->backToGroupList) {
        browser_.navigate(setup_.memberPageUrl);
    }
    backToIdle();
}

void ExtractionRun::backToIdle() {
    wait_.stop();
    readLimit_->setEnabled(false);
    scanner_->setEnabled(false);
    stage_ = Stage::Idle;
    show(kReadyPrefix, 0);
}

void ExtractionRun::windowClosed() {
    if (stage_ == Stage::Loading || stage_ == Stage::Reading) {
        static_cast<void>(keepRead(stoppedRead(ReadOutcome::Stop::WindowClosed)));
    }
    stage_ = Stage::Closed;
    wait_.stop();
    scanner_->setEnabled(false);
    readLimit_->setEnabled(false);
    reads_.drop();
    finishWorkbook();
}

std::string ExtractionRun::reportText() {
    finishWorkbook();
    const WrittenRun& written = *run_->written;
    const RunOutcome& outcome = written.outcome;
    std::optional<int> membersShown = outcome.membersShown;
    // A page that showed no count while it was read may show it by now; one whose answers were
    // heard shows no count of this group but its own.
    if (!membersShown && !run_->readByAnswers) {
        membersShown = pickedMemberCount().value_or(0);
    }
    std::string report = outcome.cutShort ? cutShortReport(setup_.appFolder, outcome.rowsRead,
                                                           membersShown, outcome.earlierKept)
                                          : completionReport(setup_.appFolder, countForReport());
    if (!written.shortReason.empty()) {
        report = written.shortReason + '\r' + report;
    }
    for (const std::string& line : written.historyLines) {
        report += '\r' + line;
    }
    return withWorkbookProblem(withWriteFailures(std::move(report), outcome.failures),
                               run_->workbookError, workbookPath());
}

// The count the window's box shows, as the report always named it; a run that ended before the
// page reader read the count off the page names the count the run itself went by.
std::string ExtractionRun::countForReport() const {
    const std::optional<RunOutcome> written = outcome();
    if (pickedMemberCount() || !written) {
        return picked_.memberCount;
    }
    return std::to_string(written->membersShown.value_or(written->rowsRead));
}

std::optional<GroupRole> ExtractionRun::roleOfRun() const {
    return run_ ? roles_.of(run_->request.target.groupNumber) : std::nullopt;
}

std::optional<int> ExtractionRun::pickedMemberCount() const {
    const auto count = parseNumber(picked_.memberCount);
    return count ? std::optional<int>(static_cast<int>(*count)) : std::nullopt;
}

void ExtractionRun::finishWorkbook() {
    if (run_ && run_->written && run_->written->workbook.valid()) {
        const Result<void> written = run_->written->workbook.get();
        run_->workbookWritten = written.has_value();
        if (!written) {
            run_->workbookError = written.error();
        }
    }
}

std::filesystem::path ExtractionRun::workbookPath() const {
    const ResultTarget& t = run_->request.target;
    return pathFromUtf8(
        resultPath(t.appFolder, FileRole::DetailsWorkbook, t.form, t.groupName, t.groupNumber));
}
