#pragma once

#include <QElapsedTimer>

#include "platform/Timer.h"

// Timers and event serving by Qt's event loop.
class QtClock : public Clock {
public:
    // Divides every interval by `speedUp`; the end-to-end test runs the window's timers fast.
    explicit QtClock(double speedUp = 1.0) : speedUp_(speedUp) { elapsed_.start(); }

    std::unique_ptr<Timer> createTimer(int intervalMs, bool enabled,
                                       std::function<void()> onTick) override;
    void processPending() override;
    std::int64_t nowMs() const override;

private:
    double speedUp_;
    QElapsedTimer elapsed_;
};
