// The start command, the page-loading wait and the two progress timers.
#include <QComboBox>
#include <QProgressBar>
#include <QSignalBlocker>
#include <limits>

#include "app/Form1.h"
#include "browser/RunRules.h"
#include "platform/AwaitAnswer.h"

namespace {

// The history of group numbers and the lists beside it keep this many entries.
constexpr int kHistoryLength = 20;
// How long a page read may take before the run goes on without it.
constexpr int kPageReadLimitMs = 10000;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Removes a list entry without touching the text the box shows.
void removeEntry(QComboBox* combo, int index) {
    const QSignalBlocker blocker(combo);
    const QString shown = combo->currentText();
    combo->removeItem(index);
    combo->setEditText(shown);
}

}  // namespace

void Form1::command1Click() {
    // A second start while the first one waits in a message box or in the history walk would
    // run the same steps over each other.
    if (startCommandRunning_ || closing_) {
        return;
    }
    startCommandRunning_ = true;
    startCommand();
    startCommandRunning_ = false;
}

void Form1::startCommand() {
    const std::string title(kApplicationTitle);
    showProgress(kStartingPrefix, 0);
    // The scanner is armed whatever the checks below find: it starts the run by itself as soon
    // as the browser shows the group's member page.
    Timer4->setEnabled(true);

    const std::string url = env_.browser.locationUrl();
    if (!contains(url, "member.html#gid")) {
        env_.dialogs.message(notLoggedInMessage(), title);
        return;
    }
    const std::string number = text(Combo1);
    if (number.empty()) {
        env_.dialogs.message(missingNumberMessage(), title);
        return;
    }
    if (!(contains(url, number) && contains(url, "member"))) {
        env_.browser.navigate(env_.memberPageUrl);
        env_.browser.refresh();
        Timer1->setEnabled(true);
        return;
    }
    putNumberAtHeadOfHistory(number);
    if (closing_) {
        return;
    }
    for (QComboBox* combo : {Combo1, Combo2, Combo3}) {
        if (combo->count() > kHistoryLength) {
            removeEntry(combo, kHistoryLength);
        }
    }
}

void Form1::putNumberAtHeadOfHistory(const std::string& number) {
    const QString entry = QString::fromStdString(number);
    for (int i = 0; i < Combo1->count(); ++i) {
        if (Combo1->itemText(i) == entry) {
            removeEntry(Combo1, i);
            break;
        }
        env_.clock.processPending();
        if (closing_) {
            return;
        }
    }
    const QSignalBlocker blocker(Combo1);
    Combo1->insertItem(0, entry);
    Combo1->setCurrentIndex(0);
}

void Form1::ScrollWait() {
    ScrollCount = 0;
    const auto body = awaitAnswer<std::string>(
        env_.clock, kPageReadLimitMs, [this](auto answer) { env_.browser.readBodyText(answer); },
        [this] { return closing_; });
    if (!body || closing_) {
        return;
    }
    const auto target = scrollStepTarget(*body);
    if (!target) {
        return;
    }
    Timer1->setEnabled(true);
    // The wait also ends when the scroller is switched off or the window closes, since the
    // count could then never be reached.
    env_.clock.waitUntil([&] { return ScrollCount >= *target || closing_ || !Timer1->enabled(); });
}

void Form1::Timer1Tick() {
    if (ScrollCount < std::numeric_limits<std::int16_t>::max()) {
        ++ScrollCount;
    }
    env_.browser.scrollToBottom();
    if (progressBoundPassed(text(Combo3), text(Combo1), ProgressBar1->value())) {
        showProgress(kLoadingPrefix, std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    }
}

void Form1::Timer2Tick() {
    if (ProgressBar1->value() == ProgressBar1->maximum()) {
        Timer2->setEnabled(false);
        return;
    }
    if (!text(Combo1).empty() && !text(Combo2).empty()) {
        showProgress(kFinishingPrefix, ProgressBar1->value() + 1);
    }
}
