#include "app/ProgressView.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "platform/qt/FieldText.h"

namespace {

constexpr int kClimbStepMs = 10;

}  // namespace

ProgressView::ProgressView(QProgressBar* bar, QLabel* panel, Clock& clock)
    : bar_(bar),
      panel_(panel),
      clock_(clock),
      climber_(clock.createTimer(kClimbStepMs, false, [this] { climb(); })) {
    shown_.value = bar->value();
    target_ = shown_;
}

void ProgressView::show(const Progress& progress) {
    target_ = progress;
    if (progress.prefix == kFinishingPrefix && progress.value > shown_.value) {
        if (!climber_->enabled()) {
            climbFrom_ = shown_.value;
            climbSince_ = clock_.nowMs();
            climber_->setEnabled(true);
        }
        display(Progress{progress.prefix, shown_.value});
        return;
    }
    climber_->setEnabled(false);
    display(progress);
    settled();
}

void ProgressView::climb() {
    const std::int64_t elapsed = clock_.nowMs() - climbSince_;
    const int span = target_.value - climbFrom_;
    const int reached =
        climbFrom_ + static_cast<int>(span * std::min<std::int64_t>(elapsed, kClimbMs) / kClimbMs);
    display(Progress{target_.prefix,
                     std::clamp(std::max(reached, shown_.value + 1), 0, target_.value)});
    if (shown_.value >= target_.value) {
        climber_->setEnabled(false);
        settled();
    }
}

void ProgressView::display(const Progress& progress) {
    shown_ = progress;
    bar_->setValue(progress.value);
    panel_->setText(qs(progress.statusText()));
}

void ProgressView::whenShown(std::function<void()> then) {
    whenShown_.push_back(std::move(then));
    if (!climber_->enabled()) {
        settled();
    }
}

void ProgressView::settled() {
    // Each callback may give a new progress, which may add callbacks of its own.
    std::vector<std::function<void()>> due;
    due.swap(whenShown_);
    for (auto& then : due) {
        then();
    }
}

std::string ProgressView::statusText() const {
    return panel_->text().toStdString();
}
