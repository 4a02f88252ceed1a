#pragma once

#include <cstdint>
#include <vector>

#include "platform/Timer.h"

// A virtual clock: time passes only when the test, or a wait of the program, moves it on to
// the next timer that is due. Nothing sleeps.
class FakeClock : public Clock {
public:
    std::unique_ptr<Timer> createTimer(int intervalMs, bool enabled,
                                       std::function<void()> onTick) override;
    void processPending() override;
    std::int64_t nowMs() const override { return now_; }
    // `wallStart` and the time passed since the clock began, in whole seconds.
    std::time_t wallTime() const override {
        return wallStart + static_cast<std::time_t>(now_ / 1000);
    }

    std::int64_t now() const { return now_; }
    // Lets `milliseconds` pass, firing every timer that comes due on the way.
    void advance(std::int64_t milliseconds);
    // Lets time pass until done() holds; false when it did not within `limitMs`.
    bool advanceUntil(const std::function<bool()>& done, std::int64_t limitMs);

    // Runs whenever the program lets pending events run, for tests that act at that moment.
    std::function<void()> whilePending;
    // Runs as time passes: as advance() and advanceUntil() begin, after every tick, and as they
    // end. The scripted page notices its own changes there.
    std::function<void()> asTimePasses;
    // Timer ticks so far.
    int ticks() const { return ticks_; }
    // The calendar's time when the clock began: 2024-01-01 00:00 UTC at first.
    std::time_t wallStart = 1704067200;

private:
    class FakeTimer;
    FakeTimer* nextDue() const;
    void fireNext();

    std::int64_t now_ = 0;
    std::uint64_t nextSequence_ = 0;
    int ticks_ = 0;
    void timePasses() {
        if (asTimePasses) {
            asTimePasses();
        }
    }
    std::vector<FakeTimer*> timers_;
};
