#include "run/BatchExtraction.h"

#include <algorithm>

#include "page/PageAddress.h"
#include "run/RunRules.h"

namespace {

constexpr int kTickMs = 100;

BatchGroupResult failure(std::string reason) {
    BatchGroupResult result;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

BatchExtraction::BatchExtraction(const PickedGroup& picked, ExtractionRun& run, Browser& browser,
                                 Clock& clock, const WindowLife& life, Window window)
    : picked_(picked),
      run_(run),
      browser_(browser),
      clock_(clock),
      life_(life),
      window_(std::move(window)),
      timer_(clock.createTimer(kTickMs, false, [this] { tick(); })) {}

BatchExtraction::~BatchExtraction() {
    if (running()) {
        run_.setBatch({});
    }
}

void BatchExtraction::start(std::vector<ChooserGroup> groups) {
    if (running() || groups.empty()) {
        return;
    }
    groups_ = std::move(groups);
    roles_.clear();
    for (const ChooserGroup& group : groups_) {
        roles_.push_back(roleOf(group));
    }
    joinedGiven_.reset();
    results_.assign(groups_.size(), std::nullopt);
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

void BatchExtraction::resume() {
    if (step_ != Step::LoginLost) {
        return;
    }
    timer_->setEnabled(true);
    openNext();
}

std::optional<GroupRole> BatchExtraction::roleOf(const ChooserGroup& group) const {
    const std::optional<GroupRole> listed = run_.roles().of(group.number);
    return listed ? listed : roleOfHeading(group.section);
}

std::size_t BatchExtraction::groupsLeft() const {
    return static_cast<std::size_t>(std::count(results_.begin(), results_.end(), std::nullopt));
}

void BatchExtraction::openNext() {
    const auto next = std::find(results_.begin(), results_.end(), std::nullopt);
    if (next == results_.end()) {
        finish();
        return;
    }
    current_ = static_cast<std::size_t>(next - results_.begin());
    open();
}

void BatchExtraction::open() {
    step_ = Step::Opening;
    since_ = clock_.nowMs();
    chooserOpening_ = false;
    showStatus();
    clickEntry();
}

void BatchExtraction::clickEntry() {
    clicking_ = true;
    lastClick_ = clock_.nowMs();
    browser_.openChooserGroup(groups_[current_].number,
                              [this, closing = life_.token(),
                               click = clicks_.ask()](const std::optional<ChooserClick>& clicked) {
                                  if (*closing || !click.current() || step_ != Step::Opening) {
                                      return;
                                  }
                                  clicking_ = false;
                                  if (!clicked) {
                                      return;  // looked at again on a later tick, within the limit
                                  }
                                  switch (*clicked) {
                                      case ChooserClick::Clicked:
                                          step_ = Step::WaitingForGroup;
                                          since_ = clock_.nowMs();
                                          break;
                                      case ChooserClick::Opening:
                                          chooserOpening_ = true;
                                          break;
                                      case ChooserClick::NotListed:
                                          groupDone(failure("页面的群列表里没有这个群"));
                                          break;
                                  }
                              });
}

void BatchExtraction::tick() {
    if (life_.closing()) {
        timer_->setEnabled(false);
        return;
    }
    const std::int64_t now = clock_.nowMs();
    const std::int64_t waited = now - since_;
    switch (step_) {
        case Step::Opening:
            if (waited >= kOpenLimitMs) {
                groupDone(failure(chooserOpening_ ? "页面的群列表里没有这个群" : "页面没有回应"));
            } else if (!clicking_ && now - lastClick_ >= kChooserRetryMs) {
                clickEntry();
            }
            break;
        case Step::WaitingForGroup: {
            // The page reader has read the group's number and name, so the start command finds
            // the group it is meant to run.
            const std::string& number = groups_[current_].number;
            if (isGroupPage(browser_.locationUrl(), number) && picked_.number == number &&
                !picked_.name.empty()) {
                step_ = Step::Running;
                window_.start();
            } else if (waited >= kOpenLimitMs) {
                groupDone(failure("页面没有打开这个群"));
            }
            break;
        }
        case Step::Pausing:
            if (waited >= pauseMs_) {
                openNext();
            }
            break;
        case Step::Running:
        case Step::LoginLost:
        case Step::Idle:
            break;
    }
}

void BatchExtraction::runEnded(const ExtractionRun::RunEnd& end) {
    const std::optional<Refusal>& refusal = end.refusal;
    if (refusal && refusal->kind == Refusal::Kind::LoginExpired) {
        // The group is not done: it runs again, from the start, once the user has logged in.
        step_ = Step::LoginLost;
        if (cancelled_) {
            finish();
            return;
        }
        timer_->setEnabled(false);
        window_.showStatus("批量提取已暂停：登录已过期");
        if (window_.loginLost) {
            window_.loginLost();
        }
        return;
    }
    const std::optional<GroupRole> role = end.role ? end.role : roles_[current_];
    if (role == GroupRole::Joined && !joinedGiven_) {
        joinedGiven_ = !(refusal && ownersAndAdminsOnly(*refusal, role) && !end.outcome);
    }
    BatchGroupResult result;
    if (end.outcome) {
        const RunOutcome& outcome = *end.outcome;
        result.membersShown = outcome.membersShown;
        result.membersRead = outcome.rowsRead;
        result.members = end.members;
        result.outcome = outcome.cutShort ? BatchGroupResult::Outcome::Incomplete
                                          : BatchGroupResult::Outcome::Complete;
        if (refusal) {
            result.reason = refusalMessage(*refusal, role);
        } else if (outcome.earlierKept) {
            result.reason = "原有的提取结果没有改动";
        } else if (!outcome.failures.empty()) {
            result.reason = std::to_string(outcome.failures.size()) + "个文件未能写入";
        } else if (end.workbookError) {
            result.reason =
                "成员详情工作簿未能写入：" + workbookProblemText(*end.workbookError, end.workbook);
        }
    } else if (refusal) {
        result.outcome = BatchGroupResult::Outcome::Refused;
        result.reason = refusalMessage(*refusal, role);
    } else {
        result.reason = end.failure;
    }
    groupDone(std::move(result));
}

void BatchExtraction::groupDone(BatchGroupResult result) {
    result.name = groups_[current_].name;
    result.number = groups_[current_].number;
    result.role = roles_[current_];
    results_[current_] = std::move(result);
    if (joinedGiven_ == false) {
        skipJoinedGroups();
    }
    if (cancelled_ || groupsLeft() == 0) {
        finish();
        return;
    }
    step_ = Step::Pausing;
    since_ = clock_.nowMs();
}

// The service refused the first joined group as it refuses every group to an account that is
// neither owner nor admin: the other joined groups are not asked for.
void BatchExtraction::skipJoinedGroups() {
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (results_[i] || roles_[i] != GroupRole::Joined) {
            continue;
        }
        BatchGroupResult skipped =
            failure("只有群主和管理员能查看群成员，本账号加入的“" + groups_[current_].name +
                    "”已被拒绝，没有再向服务器询问");
        skipped.outcome = BatchGroupResult::Outcome::NotRun;
        skipped.name = groups_[i].name;
        skipped.number = groups_[i].number;
        skipped.role = roles_[i];
        results_[i] = std::move(skipped);
    }
}

void BatchExtraction::finish() {
    // Groups the batch never came to are listed too, so that the summary names every ticked one.
    const bool loginLost = step_ == Step::LoginLost;
    std::vector<BatchGroupResult> summary;
    summary.reserve(groups_.size());
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (results_[i]) {
            summary.push_back(*results_[i]);
            continue;
        }
        BatchGroupResult skipped = failure(loginLost ? "登录已过期" : "已取消");
        if (loginLost) {
            skipped.outcome = BatchGroupResult::Outcome::NotRun;
        }
        skipped.name = groups_[i].name;
        skipped.number = groups_[i].number;
        skipped.role = roles_[i];
        summary.push_back(std::move(skipped));
    }
    step_ = Step::Idle;
    timer_->setEnabled(false);
    run_.setBatch({});
    window_.showStatus({});
    if (window_.finished) {
        window_.finished(summary);
    }
}

void BatchExtraction::showStatus() {
    window_.showStatus("批量提取 " + std::to_string(current_ + 1) + "/" +
                       std::to_string(groups_.size()) + "：" + groups_[current_].name);
}
