#include "fakes/FakeClock.h"

#include <algorithm>

class FakeClock::FakeTimer : public Timer {
public:
    FakeTimer(FakeClock& clock, std::function<void()> onTick)
        : Timer(std::move(onTick)), clock_(clock) {
        clock_.timers_.push_back(this);
    }
    // Reaches into the clock, which must therefore outlive its timers.
    ~FakeTimer() override { std::erase(clock_.timers_, this); }

    void tick() {
        // Counts from the old due time, so lateness doesn't shift the rhythm: due at 100, interval
        // 50, ticked at 130, next due 150. The minimum of 1 keeps a zero interval from holding
        // advance at one instant.
        due_ += std::max(interval(), 1);
        sequence_ = clock_.nextSequence_++;
        fire();
    }
    std::int64_t due() const { return due_; }
    std::uint64_t sequence() const { return sequence_; }

protected:
    void scheduleChanged() override {
        due_ = clock_.now_ + std::max(interval(), 1);
        sequence_ = clock_.nextSequence_++;
    }

private:
    FakeClock& clock_;
    std::int64_t due_ = 0;
    std::uint64_t sequence_ = 0;
};

std::unique_ptr<Timer> FakeClock::createTimer(int intervalMs, bool enabled,
                                              std::function<void()> onTick) {
    auto timer = std::make_unique<FakeTimer>(*this, std::move(onTick));
    timer->setInterval(intervalMs);
    timer->setEnabled(enabled);
    return timer;
}

FakeClock::FakeTimer* FakeClock::nextDue() const {
    FakeTimer* next = nullptr;
    for (FakeTimer* timer : timers_) {
        if (!timer->enabled()) {
            continue;
        }
        // Equal due times go to the timer scheduled first.
        if (!next || timer->due() < next->due() ||
            (timer->due() == next->due() && timer->sequence() < next->sequence())) {
            next = timer;
        }
    }
    return next;
}

void FakeClock::fireNext() {
    FakeTimer* timer = nextDue();
    now_ = std::max(now_, timer->due());
    ++ticks_;
    timer->tick();
    timePasses();
}

void FakeClock::processPending() {
    if (whilePending) {
        whilePending();
    }
    // Each timer that is due now ticks once, as each has at most one tick message waiting.
    std::vector<FakeTimer*> due;
    for (FakeTimer* timer : timers_) {
        if (timer->enabled() && timer->due() <= now_) {
            due.push_back(timer);
        }
    }
    for (FakeTimer* timer : due) {
        if (std::find(timers_.begin(), timers_.end(), timer) != timers_.end() && timer->enabled()) {
            ++ticks_;
            timer->tick();
        }
    }
}

void FakeClock::advance(std::int64_t milliseconds) {
    const std::int64_t until = now_ + milliseconds;
    timePasses();
    while (FakeTimer* timer = nextDue()) {
        if (timer->due() > until) {
            break;
        }
        fireNext();
    }
    now_ = std::max(now_, until);
    timePasses();
}

bool FakeClock::advanceUntil(const std::function<bool()>& done, std::int64_t limitMs) {
    const std::int64_t until = now_ + limitMs;
    timePasses();
    while (!done()) {
        FakeTimer* timer = nextDue();
        if (!timer || timer->due() > until) {
            now_ = std::max(now_, until);
            timePasses();
            return done();
        }
        fireNext();
    }
    return true;
}
