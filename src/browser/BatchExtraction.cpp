/*
 * Extracts several groups one after another, as a state machine driven by a timer. start() opens
 * the first group, tick() waits until the page shows it and then gives the window's start command,
 * and the end of the run comes back through runEnded(). Every group ends up with one result, added
 * by groupDone() or finish(), so results_ and groups_ match index by index. since_ marks when the
 * current wait began, and opening_ tells the latest request to open a group from earlier ones.
 */
#include "browser/BatchExtraction.h"

#include <QComboBox>

#include "platform/qt/FieldText.h"

namespace {

// The waits are measured with clock_.nowMs(), not by counting ticks, so this interval decides how
// promptly a change is noticed, not how long a wait may last.
constexpr int kTickMs = 100;

BatchGroupResult failure(std::string reason) {
    BatchGroupResult result;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

BatchExtraction::BatchExtraction(Fields fields, ExtractionRun& run, Browser& browser, Clock& clock,
                                 const WindowLife& life, Window window)
    : fields_(fields),
      run_(run),
      browser_(browser),
      clock_(clock),
      life_(life),
      window_(std::move(window)),
      timer_(clock.createTimer(kTickMs, false, [this] { tick(); })) {}

BatchExtraction::~BatchExtraction() {
    if (running()) {
        // The batch callback captures this object, so it has to be taken back before the object
        // goes.
        run_.setBatch({});
    }
}

void BatchExtraction::start(std::vector<ChooserGroup> groups) {
    if (running() || groups.empty()) {
        return;
    }
    groups_ = std::move(groups);
    results_.clear();
    current_ = 0;
    cancelled_ = false;
    run_.setBatch([this](const ExtractionRun::RunEnd& end) { runEnded(end); });
    timer_->setEnabled(true);
    open();
}

void BatchExtraction::cancel() {
    if (!running()) {
        return;
    }
    cancelled_ = true;
    // A run in progress finishes its files first; anything else can stop at once.
    if (step_ != Step::Running) {
        finish();
    }
}

void BatchExtraction::open() {
    step_ = Step::Opening;
    since_ = clock_.nowMs();
    showStatus();
    const unsigned asked = ++opening_;
    browser_.openChooserGroup(groups_[current_].number, [this, closing = life_.token(),
                                                         asked](const std::optional<bool>& found) {
        // closing is tested first because the other tests read members of this object. If the
        // first group times out and its answer comes while the second is opening, asked is one
        // behind opening_ and the answer is dropped, not credited to the second group.
        if (*closing || asked != opening_ || step_ != Step::Opening) {
            return;
        }
        if (!found.value_or(false)) {
            groupDone(failure("页面的群列表里没有这个群"));
            return;
        }
        step_ = Step::WaitingForGroup;
        since_ = clock_.nowMs();
    });
}

void BatchExtraction::tick() {
    if (life_.closing()) {
        timer_->setEnabled(false);
        return;
    }
    const std::int64_t waited = clock_.nowMs() - since_;
    switch (step_) {
        case Step::Opening:
            if (waited >= kOpenLimitMs) {
                groupDone(failure("页面没有回应"));
            }
            break;
        case Step::WaitingForGroup: {
            // The page reader has put the group's number and name into the window's fields, so
            // the start command finds the group it is meant to run.
            const std::string& number = groups_[current_].number;
            // The address search alone would accept 1234 when 123 is wanted; the comparison with
            // Combo1 is exact.
            if (browser_.locationUrl().find("#gid=" + number) != std::string::npos &&
                text(fields_.Combo1) == number && !text(fields_.Combo2).empty()) {
                // Set before the call, so that a run which ends inside start() keeps the step
                // groupDone() chose instead of having it overwritten.
                step_ = Step::Running;
                window_.start();
            } else if (waited >= kOpenLimitMs) {
                groupDone(failure("页面没有打开这个群"));
            }
            break;
        }
        case Step::Pausing:
            if (waited >= kPauseMs) {
                ++current_;
                open();
            }
            break;
        case Step::Running:
        case Step::Idle:
            break;
    }
}

void BatchExtraction::runEnded(const ExtractionRun::RunEnd& end) {
    BatchGroupResult result;
    if (end.outcome) {
        const RunOutcome& outcome = *end.outcome;
        result.membersShown = outcome.membersShown;
        result.membersRead = outcome.rowsRead;
        result.outcome = outcome.cutShort ? BatchGroupResult::Outcome::Incomplete
                                          : BatchGroupResult::Outcome::Complete;
        if (outcome.earlierKept) {
            result.reason = "原有的提取结果没有改动";
        } else if (!outcome.failures.empty()) {
            result.reason = std::to_string(outcome.failures.size()) + "个文件未能写入";
        } else if (!end.workbookProblem.empty()) {
            result.reason = "成员详情工作簿未能写入：" + end.workbookProblem;
        }
    } else {
        result.reason = end.failure;
    }
    groupDone(std::move(result));
}

void BatchExtraction::groupDone(BatchGroupResult result) {
    result.name = groups_[current_].name;
    result.number = groups_[current_].number;
    results_.push_back(std::move(result));
    // The result is stored before this test, so a run that finishes after a cancel is still
    // reported. With three groups, current_ 2 gives 3 >= 3 and ends the batch.
    if (cancelled_ || current_ + 1 >= groups_.size()) {
        finish();
        return;
    }
    step_ = Step::Pausing;
    since_ = clock_.nowMs();
}

void BatchExtraction::finish() {
    // Groups the batch never came to are listed too, so that the summary names every ticked one.
    for (std::size_t i = results_.size(); i < groups_.size(); ++i) {
        BatchGroupResult skipped = failure("已取消");
        skipped.name = groups_[i].name;
        skipped.number = groups_[i].number;
        results_.push_back(std::move(skipped));
    }
    step_ = Step::Idle;
    timer_->setEnabled(false);
    run_.setBatch({});
    window_.showStatus({});
    if (window_.finished) {
        window_.finished(results_);
    }
}

void BatchExtraction::showStatus() {
    window_.showStatus("批量提取 " + std::to_string(current_ + 1) + "/" +
                       std::to_string(groups_.size()) + "：" + groups_[current_].name);
}
