#pragma once

#include "platform/Timer.h"

// Timers and event serving by Qt's event loop.
class QtClock : public Clock {
public:
    // Divides every interval by `speedUp`; the end-to-end test runs the window's timers fast.
    explicit QtClock(double speedUp = 1.0) : speedUp_(speedUp) {}

    std::unique_ptr<Timer> createTimer(int intervalMs, bool enabled,
                                       std::function<void()> onTick) override;
    void processPending() override;
    void waitUntil(const std::function<bool()>& done) override;

private:
    double speedUp_;
};
