#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

// A window timer. Its handler never runs again while an earlier run of it has not returned,
// even when that run lets pending events run (a nested wait or a message box).
class Timer {
public:
    explicit Timer(std::function<void()> onTick) : onTick_(std::move(onTick)) {}
    virtual ~Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    void setInterval(int milliseconds);
    int interval() const { return interval_; }
    bool running() const { return running_; }

protected:
    // Called by the implementation when the interval has passed.
    void fire();
    // Tells the implementation that enabled() or interval() changed.
    virtual void scheduleChanged() = 0;

private:
    std::function<void()> onTick_;
    bool enabled_ = false;
    int interval_ = 0;
    bool running_ = false;
};

// Makes timers and serves pending events; the real one is Qt's event loop, the test one a
// virtual clock. Only the file tools let pending events run, between the files of a long command.
class Clock {
public:
    virtual ~Clock() = default;

    virtual std::unique_ptr<Timer> createTimer(int intervalMs, bool enabled,
                                               std::function<void()> onTick) = 0;
    // Lets every event that is due now run, and returns.
    virtual void processPending() = 0;
    // Milliseconds on a clock that only moves forward.
    virtual std::int64_t nowMs() const = 0;
    // The calendar's time, for what goes by dates; a test clock sets it.
    virtual std::time_t wallTime() const { return std::time(nullptr); }
};
