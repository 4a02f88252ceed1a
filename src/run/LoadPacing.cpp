#include "run/LoadPacing.h"

#include "run/RunRules.h"

void LoadPacing::counted(int rows, std::optional<int> memberCount, std::int64_t askedAtMs) {
    if (memberCount) {
        memberCount_ = *memberCount;
    }
    if (rows != rows_) {
        quietSinceScroll_ = false;
    }
    if (rowsAtTick_ < 0) {
        rowsAtTick_ = rows;  // what the page held before the first tick is no growth
    }
    rows_ = rows;
    if (scrolledOnce_ && rows_ == rowsAtScroll_ && askedAtMs >= lastScrollMs_ + kSettleMs) {
        quietSinceScroll_ = true;
    }
}

void LoadPacing::scrolled(std::int64_t nowMs) {
    rowsAtScroll_ = rows_;
    lastScrollMs_ = nowMs;
    scrolledOnce_ = true;
    quietSinceScroll_ = false;
}

bool LoadPacing::tick(std::int64_t nowMs, bool answerOnItsWay) {
    ++ticks_;
    const bool wasComplete = complete();
    // A page whose rows still grow is not cut off by the step target.
    const bool grew = rows_ > rowsAtTick_;
    rowsAtTick_ = rows_;
    const bool targetReached = ticks_ >= stepTarget() && !grew && !answerOnItsWay &&
                               (rows_ > 0 || ticks_ >= kTicksForFirstRows);
    scrolled(nowMs);
    return wasComplete || targetReached;
}

int LoadPacing::stepTarget() const {
    return scrollStepTarget(memberCount_);
}
