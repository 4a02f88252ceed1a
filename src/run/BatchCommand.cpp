#include "run/BatchCommand.h"

#include <algorithm>

#include "page/PageAddress.h"

BatchCommand::BatchCommand(Browser& browser, Clock& clock, std::string memberPageUrl,
                           std::vector<std::string> groupNumbers, Events events)
    : browser_(browser),
      clock_(clock),
      memberPageUrl_(std::move(memberPageUrl)),
      numbers_(std::move(groupNumbers)),
      events_(std::move(events)),
      timer_(clock.createTimer(kLookEveryMs, false, [this] { look(); })) {}

void BatchCommand::begin() {
    if (numbers_.empty()) {
        events_.print("没有要提取的群：请先在批量提取窗口里勾选要提取的群，或用 --groups 指定。");
        end(kCouldNotStart);
        return;
    }
    since_ = clock_.nowMs();
    timer_->setEnabled(true);
    look();
}

// Waits for the member page to show a group, which it does only with a login, then reads the
// chooser for the groups' names.
void BatchCommand::look() {
    if (started_ || ended_ || reading_) {
        return;
    }
    if (retryAt_ && clock_.nowMs() >= *retryAt_) {
        retryAt_.reset();
        browser_.navigate(memberPageUrl_);
    }
    if (!showsPickedGroup(browser_.locationUrl())) {
        if (clock_.nowMs() - since_ >= kLoginLimitMs) {
            if (lastLoadFailed_) {
                endUnreachable();
            } else {
                endWithoutLogin();
            }
        }
        return;
    }
    readChooser();
}

void BatchCommand::pageCompleted() {
    lastLoadFailed_ = false;
}

void BatchCommand::pageUnreachable() {
    if (started_ || ended_) {
        return;
    }
    lastLoadFailed_ = true;
    if (++failedLoads_ < kLoadTries) {
        retryAt_ = clock_.nowMs() + kRetryAfterMs;
    } else {
        endUnreachable();
    }
}

void BatchCommand::endUnreachable() {
    events_.print("打不开群成员管理页面（" + memberPageUrl_ +
                  "）：没有网络，或QQ群的服务暂时不可用。请检查网络后再试。");
    end(kPageUnreachable);
}

// The page shows its login. A login saved earlier that the service no longer takes has run out;
// without one, nobody ever logged in here.
void BatchCommand::serviceAnswered(const ServiceAnswer& answer) {
    if (started_ || ended_ || answer.list != ServiceAnswer::List::Groups || !answer.answered) {
        return;
    }
    if (answer.errorCode == 1 || answer.errorCode == 4) {
        endWithoutLogin();
    }
}

void BatchCommand::endWithoutLogin() {
    if (browser_.holdsLoginFor(memberPageUrl_)) {
        events_.print("没有登录：保存的登录已过期。请打开程序的窗口，在页面上重新登录后再试。");
        end(kLoginRanOut);
    } else {
        events_.print("没有登录：程序里还没有保存过登录。请打开程序的窗口，在页面上登录后再试。");
        end(kNotLoggedIn);
    }
}

void BatchCommand::readChooser() {
    reading_ = true;
    --chooserReadsLeft_;
    browser_.readGroupChooser([this, read = chooserReads_.ask()](
                                  const std::optional<std::vector<ChooserGroup>>& chooser) {
        if (!read.current() || ended_) {
            return;
        }
        reading_ = false;
        if ((chooser && !chooser->empty()) || chooserReadsLeft_ <= 0) {
            startWith(chooser.value_or(std::vector<ChooserGroup>{}));
        }
    });
}

// The groups asked for, in the order asked, named as the chooser names them; a group the
// chooser does not list is still tried, and the batch says what became of it.
void BatchCommand::startWith(const std::vector<ChooserGroup>& chooser) {
    started_ = true;
    timer_->setEnabled(false);
    std::vector<ChooserGroup> groups;
    for (const std::string& number : numbers_) {
        const auto listed = std::find_if(chooser.begin(), chooser.end(),
                                         [&](const ChooserGroup& g) { return g.number == number; });
        groups.push_back(listed != chooser.end() ? *listed : ChooserGroup{number, {}, {}});
    }
    events_.start(groups);
}

void BatchCommand::loginLost() {
    loginLost_ = true;
    events_.print("登录已过期，批量提取已停止：请打开程序的窗口，在页面上重新登录后再试。");
    events_.cancel();
}

void BatchCommand::finished(const std::vector<BatchGroupResult>& results,
                            const std::string& summaryPath, const std::string& problem,
                            const std::string& reportLine) {
    bool allComplete = true;
    for (const BatchGroupResult& result : results) {
        events_.print(result.number + "\t" + result.name + "\t" +
                      std::to_string(result.membersRead) + "\t" + events_.describe(result));
        allComplete = allComplete && result.outcome == BatchGroupResult::Outcome::Complete;
    }
    events_.print(problem.empty() ? "汇总：" + summaryPath : "汇总工作簿未能写入：" + problem);
    if (!reportLine.empty()) {
        events_.print(reportLine);
    }
    end(loginLost_ ? kLoginRanOut : allComplete ? kAllComplete : kSomeNotComplete);
}

void BatchCommand::end(int exitCode) {
    if (ended_) {
        return;
    }
    ended_ = true;
    timer_->setEnabled(false);
    chooserReads_.drop();
    events_.done(exitCode);
}
