#include "run/ExtractionRun.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "Settings.h"
#include "extract/DetailsWorkbook.h"
#include "extract/MemberDetails.h"
#include "extract/MemberHistory.h"
#include "extract/ResultWriter.h"
#include "extract/WriteProblem.h"
#include "page/MemberColumns.h"
#include "page/MemberSnapshot.h"
#include "page/PageAddress.h"
#include "page/PageText.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "platform/LocalTime.h"
#include "run/HistoryTexts.h"
#include "run/ProgressDisplay.h"
#include "run/RunRules.h"

namespace {

// How long a page read may take before the run goes on without it.
constexpr int kPageReadLimitMs = 10000;
// How often the page wait looks for rows that have arrived since the last scroll.
constexpr int kLoadPollMs = 20;
// A count of the page that has not been answered by then no longer holds back the next one.
constexpr std::int64_t kCountAnswerLimitMs = 2000;
constexpr std::int64_t kIdleFinishPeriodMs = 1000;
// How soon a page that shows no member count yet is asked again.
constexpr int kCountRetryMs = 100;
// How long the page's requests may go unanswered, as far as the run can hear, before the run
// reads the group from the page's own texts instead.
constexpr std::int64_t kAnswerSilenceMs = 5000;

}  // namespace

ExtractionRun::ExtractionRun(Window window, Timers timers, ProgressDisplay& progress,
                             Browser& browser, Dialogs& dialogs, Clock& clock,
                             std::string appFolder, std::string memberPageUrl)
    : window_(std::move(window)),
      variant_(scanVariantFor(window_.versionName)),
      form_(variant_ == ScanVariant::Staged ? NameForm::GroupNamed
                                            : nameFormFor(window_.versionName)),
      timers_(timers),
      progress_(progress),
      browser_(browser),
      dialogs_(dialogs),
      clock_(clock),
      appFolder_(std::move(appFolder)),
      memberPageUrl_(std::move(memberPageUrl)),
      loadPoll_(clock.createTimer(kLoadPollMs, false, [this] { pulse(); })) {}

ExtractionRun::~ExtractionRun() {
    *gone_ = true;
    finishWorkbook();
}

// ---- The start command ----

void ExtractionRun::startCommandClicked() {
    // A second start while the first one waits in a message box or in the history walk would
    // run the same steps over each other.
    if (startCommandRunning_ || stage_ == Stage::Closed) {
        return;
    }
    startCommandRunning_ = true;
    startCommand();
    startCommandRunning_ = false;
}

void ExtractionRun::startCommand() {
    const std::string title(kApplicationTitle);
    progress_.show(kStartingPrefix, 0);
    // The scan is armed whatever the checks below find: the run begins by itself as soon as
    // the browser shows the group's member page.
    timers_.scanTimer.setEnabled(true);
    if (stage_ == Stage::Idle) {
        stage_ = Stage::WaitingForGroupPage;
    }

    const std::string url = browser_.locationUrl();
    if (!showsPickedGroup(url)) {
        dialogs_.message(notLoggedInMessage(), title);
        return;
    }
    const std::string number = window_.picked.number;
    if (!isGroupNumber(number)) {
        dialogs_.message(missingNumberMessage(), title);
        return;
    }
    if (!isGroupPage(url, number)) {
        browser_.navigate(memberPageUrl_);
        browser_.refresh();
        timers_.scrollTimer.setEnabled(true);
        return;
    }
    window_.keepNumberFirst();
}

// ---- Waiting for the group's page, and the scan ----

bool ExtractionRun::groupPageShown(const std::string& number) const {
    return isGroupPage(browser_.locationUrl(), number);
}

void ExtractionRun::scanTick() {
    if (stage_ != Stage::Idle && stage_ != Stage::WaitingForGroupPage) {
        return;  // a run goes on; it moves on its own events
    }
    if (stage_ == Stage::Idle) {
        stage_ = Stage::WaitingForGroupPage;
    }
    const std::string number = window_.picked.number;
    if (!groupPageShown(number)) {
        waitingTick();
        return;
    }
    if (titlesAskedAt_) {
        // A page that does not answer leaves the picked group's name.
        if (clock_.nowMs() - *titlesAskedAt_ >= kPageReadLimitMs) {
            titlesAskedAt_.reset();
            ++reads_;
            begin(
                RunRequest{ResultTarget{appFolder_, form_, window_.picked.name, number}, variant_});
        }
        return;
    }
    askGroupName(RunRequest{ResultTarget{appFolder_, form_, {}, number}, variant_});
}

// The address names a newly opened group before the page reader has read its title, so the
// picked group's name may still be the one shown before: the name comes from the page's title, as
// the page reader takes it, and the run waits while that title shows another number.
void ExtractionRun::askGroupName(RunRequest request) {
    titlesAskedAt_ = clock_.nowMs();
    const unsigned read = ++reads_;
    browser_.readGroupTitles([this, gone = gone_, read,
                              request](const GroupTitles& titles) mutable {
        if (*gone || read != reads_ || stage_ != Stage::WaitingForGroupPage) {
            return;
        }
        titlesAskedAt_.reset();
        const GroupFields shown = readGroupFields(titles);
        if (shown.number != request.target.groupNumber) {
            waitingTick();
            return;
        }
        request.target.groupName = cleanGroupName(shown.name, NameCleaning::WithoutQuestionMark);
        begin(std::move(request));
    });
}

void ExtractionRun::waitingTick() {
    if (variant_ == ScanVariant::Staged) {
        timers_.finishTimer.setEnabled(true);
        timers_.finishTimer.setInterval(1);
    }
    const std::int64_t now = clock_.nowMs();
    if (lastIdleFinish_ < 0 || now - lastIdleFinish_ >= kIdleFinishPeriodMs) {
        lastIdleFinish_ = now;
        finishingStep(variant_, {}, {}, true);
    }
}

// The run begins: from here on it keeps to the group it was started for.
void ExtractionRun::begin(RunRequest request) {
    request_ = std::move(request);
    outcome_.reset();
    finishWorkbook();
    workbookProblem_.clear();
    pageGone_ = false;
    groupSwitched_ = false;
    refusal_.reset();
    answersSilent_ = false;
    shortReason_.clear();
    historyNotes_.clear();
    members_.clear();

    stage_ = Stage::Loading;
    ScrollWait();
}

// The page wait is over: the page holds every member, or could not be seen complete.
void ExtractionRun::loadEnded() {
    if (stage_ != Stage::Loading) {
        return;
    }
    if (groupSwitched_) {
        endWithoutResults();
        if (batch_) {
            // A copy, as the batch may end itself, and with it this function, from inside it.
            const auto onEnd = batch_;
            onEnd(RunEnd{std::nullopt, "提取中页面换成了另一个群", {}, std::nullopt, {}});
        } else {
            dialogs_.message(groupSwitchedMessage(), std::string(kApplicationTitle));
        }
        return;
    }
    if (refusal_ && serviceLoad().loaded == 0) {
        endRefused();
        return;
    }
    if (request_->variant == ScanVariant::Record) {
        timers_.finishTimer.setEnabled(true);
        timers_.finishTimer.setInterval(1);
    }
    stage_ = Stage::Reading;
    if (pageGone_) {
        rowsRead(std::nullopt);
        return;
    }
    rowsAskedAt_ = clock_.nowMs();
    const unsigned read = ++reads_;
    browser_.readMemberRows([this, gone = gone_, read](const std::optional<MemberTable>& table) {
        if (*gone || read != reads_ || stage_ != Stage::Reading) {
            return;
        }
        rowsRead(table);
    });
}

void ExtractionRun::rowsRead(std::optional<MemberTable> read) {
    rowsAskedAt_.reset();
    ++reads_;
    loadPoll_->setEnabled(false);
    const RunRequest& run = *request_;
    const GroupLoad load = serviceLoad();
    const bool readFailed = pageGone_ || !read;
    MemberTable table = readFailed ? MemberTable{} : std::move(*read);
    read.reset();
    placeByColumns(table);
    std::optional<int> membersShown;
    bool incomplete = readFailed;
    if (answersSpeak() && load.answers == 0) {
        answersFellSilent();
    }
    if (answersSpeak()) {
        // The group's own answers say how many members it has and how many the page loaded;
        // no text of the page, which may still show another group's count, is taken for it.
        membersShown = load.count;
        const int rowsRead = memberRowsIn(table.rows);
        if (refusal_) {
            shortReason_ = refusalMessage(*refusal_);
            incomplete = true;
        } else if (!readFailed && rowsRead != load.loaded) {
            shortReason_ = answersDisagreeMessage(rowsRead, load.loaded);
            incomplete = true;
        }
    } else {
        // The count the page showed with the rows read; the wait's latest, or the group's field,
        // where the read has none.
        membersShown =
            table.memberCountText ? memberCountShown(*table.memberCountText) : std::nullopt;
        if (!membersShown && pacing_) {
            membersShown = pacing_->memberCount();
        }
        if (!membersShown) {
            membersShown = pickedMemberCount();
        }
    }

    stage_ = Stage::Writing;
    outcome_ = writeRunResults(run, table, membersShown, incomplete, kMailSuffix);
    const bool written = !outcome_->earlierKept && outcome_->rowsRead > 0;
    members_ = outcome_->rowsRead > 0 ? memberSnapshot(table) : MemberSnapshot{};
    std::optional<MembershipSheets> sheets;
    // Only a run whose files are all on disk is a run the history may name.
    if (written && !outcome_->cutShort && outcome_->failures.empty()) {
        sheets = keepInHistory(run);
    }
    if (written) {
        // Either policy, so that the workbook is still written, on the first wait for it, where
        // no thread can be started.
        workbook_ = std::async(
            std::launch::async | std::launch::deferred,
            [path = pathFromUtf8(resultPath(appFolder_, FileRole::DetailsWorkbook, run.target.form,
                                            run.target.groupName, run.target.groupNumber)),
             details = buildMemberDetails(table), sheets = std::move(sheets)] {
                const Result<void> written = sheets ? writeDetailsWorkbook(path, details, *sheets)
                                                    : writeDetailsWorkbook(path, details);
                return writeProblemText(written, path.parent_path());
            });
    }
    timers_.scrollTimer.setEnabled(false);
    timers_.reportTimer.setEnabled(true);
    timers_.reportTimer.setInterval(1);
    timers_.scanTimer.setEnabled(false);

    // Kept files stay as they are: the sheets then come from the card file on disk.
    const WriteFailures sheetFailures =
        finishingStep(run.variant,
                      written ? resultFileName(FileRole::RecordCard, run.target.form,
                                               run.target.groupName, run.target.groupNumber)
                              : std::string(),
                      written ? table.rows : MemberRows{});
    outcome_->failures.insert(outcome_->failures.end(), sheetFailures.begin(), sheetFailures.end());
    stage_ = Stage::Finishing;
    endOnceFinishingShown();
}

// A complete run goes into the membership history once its files are written; a history that
// cannot be written is named in the report and leaves the files as they are. Returns what the
// details workbook shows of the group's membership over time.
MembershipSheets ExtractionRun::keepInHistory(const RunRequest& run) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    local = localTime(now);
    MemberHistory history(appFolder_);
    const HistorySave saved =
        history.saveRun(run.target.groupNumber, run.target.groupName, local, members_);
    if (const std::string line = historyReportLine(saved.comparison); !line.empty()) {
        historyNotes_.push_back(line);
    }
    if (const std::string problem = historySaveProblem(saved, pathFromUtf8(history.path()));
        !problem.empty()) {
        historyNotes_.push_back(problem);
    }
    MembershipSheets sheets{std::nullopt, members_,
                            DetailDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}};
    if (saved.comparison.base) {
        sheets.changes = saved.comparison.changes;
    }
    return sheets;
}

void ExtractionRun::endWithoutResults() {
    timers_.scanTimer.setEnabled(false);
    backToIdle();
}

// The service refused before a single member came: nothing is written, and the group's earlier
// files stay as they are.
void ExtractionRun::endRefused() {
    const Refusal refusal = *refusal_;
    const bool earlierKept = groupHasResults(*request_);
    endWithoutResults();
    if (batch_) {
        const auto onEnd = batch_;
        onEnd(RunEnd{std::nullopt, refusalMessage(refusal), {}, refusal, {}});
        return;
    }
    dialogs_.message(refusedReport(refusal, earlierKept), "提示");
}

bool ExtractionRun::answersSpeak() const {
    return answers_.heard() && !answersSilent_;
}

// The page asks the member service, but none of this load's answers has reached the run: an
// observer that cannot hear how this page asks, or answers that could not be read. Silence is
// no answer, so the run goes on as for a page that never asks, from the page's own texts.
void ExtractionRun::answersFellSilent() {
    answersSilent_ = true;
    if (log) {
        log("orvanta: the page asked the member service for group " + request_->target.groupNumber +
            " but no answer was heard; the count and the members are read from the page's own "
            "texts");
    }
}

GroupLoad ExtractionRun::serviceLoad() const {
    return request_ ? answers_.load(request_->target.groupNumber) : GroupLoad{};
}

void ExtractionRun::serviceAnswered(const ServiceAnswer& answer) {
    answers_.add(answer);
    if (stage_ == Stage::Loading && !pacing_ && countRetryAt_) {
        askForCount();  // the answer may hold the count the wait is asking for
        return;
    }
    if (stage_ != Stage::Loading || !pacing_ || waitOver_) {
        return;
    }
    if (const GroupLoad load = serviceLoad(); load.refusal) {
        refusal_ = load.refusal;
        waitOver_ = true;
        checkLoadEnded();
        return;
    }
    // The observer speaks once the page has put the answer's rows in: the next load is asked
    // for at once, and a count asked now sees the rows (one still in flight was asked before
    // them, and is dropped).
    if (answer.answered && answer.errorCode == 0 && answer.returned > 0 &&
        answer.group == request_->target.groupNumber && !serviceLoad().complete) {
        scrollPage();
        pacing_->scrolled(clock_.nowMs());
    }
    countInFlightSince_.reset();
    pollLoadState();
}

WriteFailures ExtractionRun::finishingStep(ScanVariant variant, const std::string& currentCard,
                                           const MemberRows& rows, bool letEventsRun) {
    if (variant == ScanVariant::Staged) {
        for (const std::string_view folder : {kEmailSheetFolder, kNumberSheetFolder}) {
            renameSheetsToXls(pathFromUtf8(joinUnder(appFolder_, folder)));
        }
        timers_.finishTimer.setEnabled(true);
        timers_.finishTimer.setInterval(1);
        return {};
    }
    return convertCardFolder(appFolder_, currentCard, rows, kMailSuffix,
                             [this, letEventsRun] {
                                 // A run lets no event in while it converts; a program that
                                 // waits for the group's page lets them run after each sheet.
                                 if (letEventsRun) {
                                     clock_.processPending();
                                 }
                                 return stage_ != Stage::Closed;
                             })
        .failures;
}

void ExtractionRun::pageGone() {
    pageGone_ = true;
    if (stage_ == Stage::Closed) {
        return;
    }
    browser_.navigate(memberPageUrl_);
    if (stage_ == Stage::Reading) {
        rowsRead(std::nullopt);
    } else {
        checkLoadEnded();
    }
}

void ExtractionRun::windowClosed() {
    stage_ = Stage::Closed;
    loadPoll_->setEnabled(false);
    for (Timer* clock :
         {&timers_.scrollTimer, &timers_.finishTimer, &timers_.scanTimer, &timers_.reportTimer}) {
        clock->setEnabled(false);
    }
    finishWorkbook();
}

// ---- The page wait ----

// The page wait: the count first, then the page is scrolled until it holds every member. It
// ends on the events that can end it (a count, a tick, an answer, the page gone, the group
// switched), never by waiting inside the run.
void ExtractionRun::ScrollWait() {
    ScrollCount = 0;
    pacing_.reset();
    countSince_ = clock_.nowMs();
    countRetryAt_.reset();
    loadPoll_->setEnabled(true);
    askForCount();
}

// The count the page shows. Right after a group is opened the page may show none for a moment,
// until its first answer: it is asked again until it shows, within the page-read limit.
void ExtractionRun::askForCount() {
    countRetryAt_.reset();
    if (pageGone_) {
        loadEnded();
        return;
    }
    if (answersSpeak()) {
        // The group's own first answer holds its count; until it comes there is none.
        const GroupLoad load = serviceLoad();
        if (load.refusal) {
            refusal_ = load.refusal;
            loadEnded();
        } else if (load.count) {
            startPacing(*load.count);
        } else if (load.answers == 0 && clock_.nowMs() - countSince_ >= kAnswerSilenceMs) {
            answersFellSilent();
            askForCount();
        } else {
            countAgainLater();
        }
        return;
    }
    bodyAskedAt_ = clock_.nowMs();
    const unsigned read = ++reads_;
    browser_.readBodyText([this, gone = gone_, read](const std::optional<std::string>& body) {
        if (*gone || read != reads_ || stage_ != Stage::Loading || pacing_) {
            return;
        }
        bodyAskedAt_.reset();
        if (!body) {
            loadEnded();
        } else if (const auto count = memberCountShown(*body)) {
            startPacing(*count);
        } else {
            countAgainLater();
        }
    });
}

void ExtractionRun::countAgainLater() {
    if (clock_.nowMs() - countSince_ >= kPageReadLimitMs) {
        loadEnded();
        return;
    }
    countRetryAt_ = clock_.nowMs() + kCountRetryMs;
}

void ExtractionRun::startPacing(int memberCount) {
    pacing_.emplace(memberCount);
    waitOver_ = false;
    countInFlightSince_.reset();
    timers_.scrollTimer.setEnabled(true);
    pollLoadState();
    checkLoadEnded();
}

// What the run's own timer does while it loads and reads: asks for the count again when its
// time has come, gives up on a read that took too long, and looks for arrived rows.
void ExtractionRun::pulse() {
    const std::int64_t now = clock_.nowMs();
    if (stage_ == Stage::Reading) {
        if (rowsAskedAt_ && now - *rowsAskedAt_ >= kPageReadLimitMs) {
            rowsRead(std::nullopt);
        }
        return;
    }
    if (stage_ != Stage::Loading) {
        return;
    }
    if (!pacing_) {
        if (pageGone_ || (bodyAskedAt_ && now - *bodyAskedAt_ >= kPageReadLimitMs)) {
            bodyAskedAt_.reset();
            loadEnded();
        } else if (countRetryAt_ && now >= *countRetryAt_) {
            askForCount();
        }
        return;
    }
    pollLoadState();
    checkLoadEnded();
}

// The wait also ends when the scroller is switched off, since the page could then never be seen
// complete.
void ExtractionRun::checkLoadEnded() {
    if (stage_ == Stage::Loading && pacing_ &&
        (waitOver_ || !timers_.scrollTimer.enabled() || pageGone_ || groupSwitched_)) {
        loadEnded();
    }
}

void ExtractionRun::scrollTick() {
    if (ScrollCount < std::numeric_limits<std::int16_t>::max()) {
        ++ScrollCount;
    }
    scrollPage();
    if (stage_ == Stage::Loading && pacing_ && pacing_->tick(clock_.nowMs())) {
        waitOver_ = true;
    }
    checkLoadEnded();
}

void ExtractionRun::scrollPage() {
    browser_.scrollToBottom();
    // While the page loads, the bar climbs towards the page's own latest member count.
    const bool loading = stage_ == Stage::Loading && pacing_;
    const std::string memberCount =
        loading ? std::to_string(pacing_->memberCount()) : window_.picked.memberCount;
    const std::string number =
        request_ && loading ? request_->target.groupNumber : window_.picked.number;
    if (progressBoundPassed(memberCount, number, progress_.value())) {
        progress_.show(kLoadingPrefix, std::min(progress_.value() + 1, progress_.maximum()));
    }
}

void ExtractionRun::pollLoadState() {
    if (stage_ != Stage::Loading || !pacing_ || waitOver_) {
        return;
    }
    if (!groupPageShown(request_->target.groupNumber)) {
        groupSwitched_ = true;
        return;
    }
    const std::int64_t now = clock_.nowMs();
    if (countInFlightSince_ && now - *countInFlightSince_ < kCountAnswerLimitMs) {
        return;
    }
    countInFlightSince_ = now;
    // An answer older than one already taken is dropped, so a slow page cannot move the count
    // backwards.
    const unsigned asked = ++countsAsked_;
    browser_.readLoadState([this, gone = gone_, asked, now](const std::optional<LoadState>& state) {
        if (*gone || asked != countsAsked_) {
            return;
        }
        countInFlightSince_.reset();
        if (state && stage_ == Stage::Loading && pacing_) {
            loadStateRead(*state, now);
        }
    });
}

void ExtractionRun::loadStateRead(const LoadState& state, std::int64_t askedAt) {
    std::optional<int> memberCount;
    if (answersSpeak()) {
        const GroupLoad load = serviceLoad();
        memberCount = load.count;
        if (load.complete) {
            pacing_->answeredAll(load.loaded);
        }
    } else if (state.memberCountText) {
        memberCount = memberCountShown(*state.memberCountText);
    }
    pacing_->counted(state.rows, memberCount, askedAt);
    if (pacing_->complete()) {
        waitOver_ = true;
        checkLoadEnded();
        return;
    }
    if (pacing_->mayScroll()) {
        scrollPage();
        pacing_->scrolled(clock_.nowMs());
    }
}

// ---- The end of a run ----

void ExtractionRun::finishTick() {
    if (progress_.full()) {
        timers_.finishTimer.setEnabled(false);
        return;
    }
    if (finishingMayClimb()) {
        progress_.show(kFinishingPrefix, progress_.value() + 1);
    }
    endOnceFinishingShown();
}

bool ExtractionRun::finishingMayClimb() const {
    switch (stage_) {
        case Stage::Idle:
        case Stage::WaitingForGroupPage:
            // Before a run begins, the bar climbs only while the boxes show a group.
            return !window_.picked.number.empty() && !window_.picked.name.empty();
        default:
            // A run that has begun always has its group, even one whose page shows no name, and
            // so always reaches its end.
            return true;
    }
}

// A run ends once its files are written and the bar has been run up to its top; the report
// timer then reports it.
void ExtractionRun::endOnceFinishingShown() {
    if (stage_ == Stage::Finishing && progress_.full()) {
        stage_ = Stage::Reporting;
    }
}

void ExtractionRun::reportTick() {
    if (stage_ != Stage::Reporting) {
        return;
    }
    if (batch_) {
        finishWorkbook();
        const RunEnd end{outcome_, {}, workbookProblem_, refusal_, members_};
        backToIdle();
        const auto onEnd = batch_;
        onEnd(end);
        return;
    }
    dialogs_.message(report(), "提示");
    if (stage_ == Stage::Closed) {
        return;  // the window closed while the report was open
    }
    browser_.navigate(memberPageUrl_);
    backToIdle();
}

void ExtractionRun::backToIdle() {
    loadPoll_->setEnabled(false);
    progress_.show(kReadyPrefix, 0);
    timers_.scrollTimer.setEnabled(false);
    timers_.finishTimer.setEnabled(false);
    timers_.pageReaderTimer.setEnabled(true);
    timers_.reportTimer.setEnabled(false);
    stage_ = Stage::Idle;
}

std::string ExtractionRun::report() {
    finishWorkbook();
    if (!outcome_) {
        return completionReport(appFolder_, window_.picked.memberCount);
    }
    std::optional<int> membersShown = outcome_->membersShown;
    // A page that showed no count while it was read may show it by now; one whose answers are
    // heard shows no count of this group but its own.
    if (!membersShown && !answersSpeak()) {
        membersShown = pickedMemberCount().value_or(0);
    }
    std::string report =
        outcome_->cutShort
            ? cutShortReport(appFolder_, outcome_->rowsRead, membersShown, outcome_->earlierKept)
            : completionReport(appFolder_, window_.picked.memberCount);
    if (!shortReason_.empty()) {
        report = shortReason_ + '\r' + report;
    }
    for (const std::string& note : historyNotes_) {
        report += '\r' + note;
    }
    return withWorkbookProblem(withWriteFailures(std::move(report), outcome_->failures),
                               workbookProblem_);
}

std::optional<int> ExtractionRun::pickedMemberCount() const {
    const auto count = parseNumber(window_.picked.memberCount);
    return count ? std::optional<int>(static_cast<int>(*count)) : std::nullopt;
}

void ExtractionRun::finishWorkbook() {
    if (workbook_.valid()) {
        workbookProblem_ = workbook_.get();
    }
}
