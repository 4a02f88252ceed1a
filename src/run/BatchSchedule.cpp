#include "run/BatchSchedule.h"

#include <algorithm>

namespace {

constexpr int kRefusalsToLeaveOut = 2;

}  // namespace

BatchSchedule::BatchSchedule(Clock& clock, Events events)
    : clock_(clock),
      events_(std::move(events)),
      timer_(clock.createTimer(kLookEveryMs, false, [this] { look(); })) {}

void BatchSchedule::repeat(std::vector<ChooserGroup> groups, int hours) {
    for (const ChooserGroup& group : groups) {
        refusedInARow_.erase(group.number);
    }
    groups_ = std::move(groups);
    hours_ = std::clamp(hours, kFewestHours, kMostHours);
    nextAt_ = clock_.nowMs() + hours_ * kHourMs;
    wakeAt(nextAt_);
}

void BatchSchedule::wakeAt(std::int64_t at) {
    const std::int64_t wait = std::max<std::int64_t>(at - clock_.nowMs(), 0);
    // A new interval counts from now.
    timer_->setInterval(static_cast<int>(std::min<std::int64_t>(wait, kMostHours * kHourMs)));
    timer_->setEnabled(true);
}

void BatchSchedule::stop() {
    hours_ = 0;
    timer_->setEnabled(false);
}

std::optional<std::int64_t> BatchSchedule::nextRoundAt() const {
    return repeating() ? std::optional<std::int64_t>(nextAt_) : std::nullopt;
}

bool BatchSchedule::leftOut(const std::string& groupNumber) const {
    const auto refused = refusedInARow_.find(groupNumber);
    return refused != refusedInARow_.end() && refused->second >= kRefusalsToLeaveOut;
}

void BatchSchedule::roundEnded(const std::vector<BatchGroupResult>& results) {
    for (const BatchGroupResult& result : results) {
        if (result.outcome == BatchGroupResult::Outcome::Refused) {
            ++refusedInARow_[result.number];
        } else if (result.outcome != BatchGroupResult::Outcome::NotRun) {
            refusedInARow_.erase(result.number);
        }
    }
}

// A round that comes due while the program is busy starts once it is free; the next one is due
// a whole period after the round started, not after it was due, so that rounds never pile up.
void BatchSchedule::look() {
    if (!repeating()) {
        timer_->setEnabled(false);
        return;
    }
    // A timer may come a little early.
    if (clock_.nowMs() < nextAt_) {
        wakeAt(nextAt_);
        return;
    }
    if (events_.busy && events_.busy()) {
        wakeAt(clock_.nowMs() + kLookEveryMs);
        return;
    }
    std::vector<ChooserGroup> round;
    for (const ChooserGroup& group : groups_) {
        if (!leftOut(group.number)) {
            round.push_back(group);
        }
    }
    nextAt_ = clock_.nowMs() + hours_ * kHourMs;
    wakeAt(nextAt_);
    if (!round.empty() && events_.startRound) {
        events_.startRound(round);
    }
}
