#include "browser/RunControl.h"

#include <QComboBox>
#include <algorithm>
#include <limits>

#include "Settings.h"
#include "browser/ProgressDisplay.h"
#include "browser/RunRules.h"
#include "platform/AwaitAnswer.h"
#include "platform/qt/FieldText.h"

namespace {

// The history of group numbers and the lists beside it keep this many entries.
constexpr int kHistoryLength = 20;
// How long a page read may take before the run goes on without it.
constexpr int kPageReadLimitMs = 10000;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

RunControl::RunControl(Fields fields, Timers timers, ProgressDisplay& progress, Browser& browser,
                       Dialogs& dialogs, Clock& clock, const WindowLife& life,
                       std::string appFolder, std::string memberPageUrl,
                       std::function<std::string()> workbookProblem)
    : fields_(fields),
      timers_(timers),
      progress_(progress),
      browser_(browser),
      dialogs_(dialogs),
      clock_(clock),
      life_(life),
      appFolder_(std::move(appFolder)),
      memberPageUrl_(std::move(memberPageUrl)),
      workbookProblem_(std::move(workbookProblem)) {}

void RunControl::command1Click() {
    // A second start while the first one waits in a message box or in the history walk would
    // run the same steps over each other.
    if (startCommandRunning_ || life_.closing()) {
        return;
    }
    startCommandRunning_ = true;
    startCommand();
    startCommandRunning_ = false;
}

void RunControl::startCommand() {
    const std::string title(kApplicationTitle);
    progress_.show(kStartingPrefix, 0);
    // The scanner is armed whatever the checks below find: it starts the run by itself as soon
    // as the browser shows the group's member page.
    timers_.Timer4.setEnabled(true);

    const std::string url = browser_.locationUrl();
    if (!contains(url, "member.html#gid")) {
        dialogs_.message(notLoggedInMessage(), title);
        return;
    }
    const std::string number = text(fields_.Combo1);
    if (!isGroupNumber(number)) {
        dialogs_.message(missingNumberMessage(), title);
        return;
    }
    if (!(contains(url, number) && contains(url, "member"))) {
        browser_.navigate(memberPageUrl_);
        browser_.refresh();
        timers_.Timer1.setEnabled(true);
        return;
    }
    putNumberAtHeadOfHistory();
    if (life_.closing()) {
        return;
    }
    for (QComboBox* combo : {fields_.Combo1, fields_.Combo2, fields_.Combo3}) {
        if (combo->count() > kHistoryLength) {
            removeEntry(combo, kHistoryLength);
        }
    }
}

void RunControl::putNumberAtHeadOfHistory() {
    QComboBox* const history = fields_.Combo1;
    // Events run during the walk, and the page reader may change the box meanwhile: each entry
    // is compared with the box's text as it is then.
    for (int i = 0; i < history->count(); ++i) {
        if (history->itemText(i) == history->currentText()) {
            removeEntry(history, i);
            break;
        }
        clock_.processPending();
        if (life_.closing()) {
            return;
        }
    }
    const QSignalBlocker blocker(history);
    history->insertItem(0, history->currentText());
    history->setCurrentIndex(0);
}

void RunControl::ScrollWait() {
    ScrollCount = 0;
    const auto body = awaitAnswer<std::string>(
        clock_, kPageReadLimitMs, [this](auto answer) { browser_.readBodyText(answer); },
        [this] { return life_.closing(); });
    if (!body || life_.closing()) {
        return;
    }
    const auto memberCount = memberCountShown(*body);
    if (!memberCount) {
        return;
    }
    const int target = scrollStepTarget(*memberCount);
    waiting_ = true;
    loadedRows_ = -1;
    countTaken_ = countsAsked_;
    timers_.Timer1.setEnabled(true);
    // The wait also ends once the page holds every member, and when the scroller is switched
    // off or the window closes, since the count could then never be reached.
    clock_.waitUntil([&] {
        return ScrollCount >= target || loadedRows_ >= *memberCount || life_.closing() ||
               !timers_.Timer1.enabled();
    });
    waiting_ = false;
}

void RunControl::Timer1Tick() {
    if (ScrollCount < std::numeric_limits<std::int16_t>::max()) {
        ++ScrollCount;
    }
    browser_.scrollToBottom();
    if (progressBoundPassed(text(fields_.Combo3), text(fields_.Combo1), progress_.value())) {
        progress_.show(kLoadingPrefix, std::min(progress_.value() + 1, progress_.maximum()));
    }
    if (waiting_) {
        countLoadedRows();
    }
}

void RunControl::countLoadedRows() {
    // One count per tick; an answer older than one already taken is dropped, so a slow page
    // cannot move the count backwards.
    const unsigned read = ++countsAsked_;
    browser_.countMemberRows([this, closing = life_.token(), read](const std::optional<int>& rows) {
        if (*closing || !waiting_ || read <= countTaken_ || !rows) {
            return;
        }
        countTaken_ = read;
        loadedRows_ = *rows;
    });
}

void RunControl::Timer2Tick() {
    if (progress_.value() == progress_.maximum()) {
        timers_.Timer2.setEnabled(false);
        return;
    }
    if (!text(fields_.Combo1).empty() && !text(fields_.Combo2).empty()) {
        progress_.show(kFinishingPrefix, progress_.value() + 1);
    }
}

void RunControl::Timer5Tick() {
    if (progress_.value() != 100) {
        return;
    }
    dialogs_.message(withWorkbookProblem(completionReport(appFolder_, text(fields_.Combo3)),
                                         workbookProblem_ ? workbookProblem_() : std::string()),
                     "提示");
    if (life_.closing()) {
        return;
    }
    browser_.navigate(memberPageUrl_);
    progress_.show(kReadyPrefix, 0);
    timers_.Timer1.setEnabled(false);
    timers_.Timer2.setEnabled(false);
    timers_.Timer3.setEnabled(true);
    timers_.Timer5.setEnabled(false);
}
