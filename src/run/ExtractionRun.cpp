#include "run/ExtractionRun.h"

#include <algorithm>

#include "Settings.h"
#include "page/PageAddress.h"
#include "page/PageText.h"
#include "platform/LocalTime.h"
#include "run/RunFiles.h"
#include "run/RunRules.h"

namespace {

// How often the armed run looks whether the browser shows the group's page.
constexpr int kScanMs = 1;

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
    request_ = std::move(request);
    outcome_.reset();
    finishWorkbook();
    workbookProblem_.clear();
    workbookWritten_ = false;
    readByAnswers_ = false;
    pageGone_ = false;
    refusal_.reset();
    shortReason_.clear();
    filesWritten_.clear();
    historyLines_.clear();
    members_.clear();

    stage_ = Stage::Loading;
    wait_.begin(request_->target.groupNumber);
}

// The page wait is over: the page holds every member, or could not be seen complete.
void ExtractionRun::loadEnded() {
    if (stage_ != Stage::Loading) {
        return;
    }
    pageGone_ = pageGone_ || wait_.pageWentAway();
    if (wait_.groupSwitched()) {
        endWithoutFiles(RunReport::Outcome::GroupSwitched, "提取中页面换成了另一个群",
                        RunMessage{groupSwitchedMessage(), std::string(kApplicationTitle)});
        return;
    }
    refusal_ = wait_.refusal();
    // A page that asks the member service and never learnt the group's count was given nothing:
    // a refusal in all but name, never a group of no members.
    if (!refusal_ && !wait_.memberCount() && answers_.heard() && !pageGone_) {
        refusal_ = Refusal{Refusal::Kind::NoCount, 0, {}};
    }
    if (refusal_ && wait_.serviceLoad().loaded == 0) {
        // The service refused before a single member came: nothing is written, and the group's
        // earlier files stay as they are.
        const Refusal refusal = *refusal_;
        const ResultTarget& target = request_->target;
        const std::optional<GroupRole> role = roles_.of(target.groupNumber);
        const std::string label = groupLabel(
            target.groupName.empty() ? picked_.name : target.groupName, target.groupNumber, role);
        endWithoutFiles(
            RunReport::Outcome::Refused, refusalMessage(refusal, role),
            RunMessage{refusedReport(label, refusal, role, groupHasResults(*request_)), "提示"});
        return;
    }
    if (request_->variant == ScanVariant::Record) {
        show(kFinishingPrefix, Progress::kMaximum);
    }
    stage_ = Stage::Reading;
    readRows();
}

void ExtractionRun::readRows() {
    if (pageGone_) {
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
    const GroupLoad load = wait_.serviceLoad();
    // The service's answers count only where this load's answers were heard: silence is no
    // answer, and the page's texts speak instead.
    const bool byAnswers = wait_.byAnswers() && load.answers > 0;
    const LoadFacts facts{
        .readFailed = pageGone_ || !read,
        .answers = byAnswers ? std::optional<GroupLoad>(load) : std::nullopt,
        .members = byAnswers ? wait_.serviceMembers() : std::nullopt,
        .refusal = refusal_,
        .countSeen = wait_.memberCount(),
        .pickedCount = pickedMemberCount(),
    };
    WrittenRun written = writeRunFiles(*request_, std::move(read), facts, records_,
                                       localTime(clock_.wallTime()), setup_.mailSuffix);
    outcome_ = std::move(written.outcome);
    shortReason_ = std::move(written.shortReason);
    members_ = std::move(written.members);
    historyLines_ = std::move(written.historyLines);
    filesWritten_ = std::move(written.filesWritten);
    workbook_ = std::move(written.workbook);
    readByAnswers_ = byAnswers;
    report();
}

void ExtractionRun::pageScrolled() {
    // While the page loads, the bar climbs towards the group's member count.
    const std::optional<int> loading =
        stage_ == Stage::Loading ? wait_.memberCount() : std::nullopt;
    const std::string memberCount = loading ? std::to_string(*loading) : picked_.memberCount;
    const std::string& number = request_ && loading ? request_->target.groupNumber : picked_.number;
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
    pageGone_ = true;
    if (stage_ == Stage::Closed) {
        return;
    }
    browser_.navigate(setup_.memberPageUrl);
    if (stage_ == Stage::Reading) {
        rowsRead(std::nullopt);
    } else if (stage_ == Stage::Loading) {
        wait_.pageGone();
    }
}

// ---- The end of a run ----

void ExtractionRun::endWithoutFiles(RunReport::Outcome outcome, const std::string& batchReason,
                                    RunMessage message) {
    wait_.stop();
    if (batch_) {
        backToIdle();
        // A copy, as the batch may end itself, and with it this function, from inside it.
        const auto onEnd = batch_;
        onEnd(RunEnd{std::nullopt, batchReason, {}, refusal_, roleOfRun(), {}});
        return;
    }
    stage_ = Stage::Reporting;
    backToGroupList_ = false;
    if (notices_.report) {
        notices_.report(RunReport{outcome, std::move(message), {}, false});
    }
}

// The run's files are written: the report says what became of them.
void ExtractionRun::report() {
    if (batch_) {
        finishWorkbook();
        const RunEnd end{outcome_, {}, workbookProblem_, refusal_, roleOfRun(), members_};
        backToIdle();
        const auto onEnd = batch_;
        onEnd(end);
        return;
    }
    show(kFinishingPrefix, Progress::kMaximum);
    stage_ = Stage::Reporting;
    backToGroupList_ = true;
    RunReport report;
    report.outcome =
        outcome_->cutShort ? RunReport::Outcome::CutShort : RunReport::Outcome::Complete;
    report.message = RunMessage{reportText(), "提示"};
    report.earlierKept = outcome_->earlierKept;
    report.filesWritten = filesWritten_;
    if (workbookWritten_) {
        const ResultTarget& t = request_->target;
        report.filesWritten.push_back(
            resultPath(t.appFolder, FileRole::DetailsWorkbook, t.form, t.groupName, t.groupNumber));
    }
    if (notices_.report) {
        notices_.report(report);
    }
}

void ExtractionRun::reportClosed() {
    if (stage_ != Stage::Reporting) {
        return;
    }
    // After a run that read the page, the page goes back to the group list for the next group;
    // one that ended without reading leaves the page as the user sees it.
    if (backToGroupList_) {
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
    stage_ = Stage::Closed;
    wait_.stop();
    scanner_->setEnabled(false);
    readLimit_->setEnabled(false);
    reads_.drop();
    finishWorkbook();
}

std::string ExtractionRun::reportText() {
    finishWorkbook();
    std::optional<int> membersShown = outcome_->membersShown;
    // A page that showed no count while it was read may show it by now; one whose answers were
    // heard shows no count of this group but its own.
    if (!membersShown && !readByAnswers_) {
        membersShown = pickedMemberCount().value_or(0);
    }
    std::string report = outcome_->cutShort ? cutShortReport(setup_.appFolder, outcome_->rowsRead,
                                                             membersShown, outcome_->earlierKept)
                                            : completionReport(setup_.appFolder, countForReport());
    if (!shortReason_.empty()) {
        report = shortReason_ + '\r' + report;
    }
    for (const std::string& line : historyLines_) {
        report += '\r' + line;
    }
    return withWorkbookProblem(withWriteFailures(std::move(report), outcome_->failures),
                               workbookProblem_);
}

// The count the window's box shows, as the report always named it; a run that ended before the
// page reader read the count off the page names the count the run itself went by.
std::string ExtractionRun::countForReport() const {
    if (pickedMemberCount() || !outcome_) {
        return picked_.memberCount;
    }
    return std::to_string(outcome_->membersShown.value_or(outcome_->rowsRead));
}

std::optional<GroupRole> ExtractionRun::roleOfRun() const {
    return request_ ? roles_.of(request_->target.groupNumber) : std::nullopt;
}

std::optional<int> ExtractionRun::pickedMemberCount() const {
    const auto count = parseNumber(picked_.memberCount);
    return count ? std::optional<int>(static_cast<int>(*count)) : std::nullopt;
}

void ExtractionRun::finishWorkbook() {
    if (workbook_.valid()) {
        workbookProblem_ = workbook_.get();
        workbookWritten_ = workbookProblem_.empty();
    }
}
