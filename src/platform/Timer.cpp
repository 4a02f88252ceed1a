/*
 * Keeps a timer's settings and guards its handler: a tick that comes while disabled or still
 * running is dropped, not queued.
 */
#include "platform/Timer.h"

void Timer::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    scheduleChanged();
}

void Timer::setInterval(int milliseconds) {
    interval_ = milliseconds;
    scheduleChanged();
}

void Timer::fire() {
    if (!enabled_ || running_) {
        return;
    }
    running_ = true;
    onTick_();
    running_ = false;
}
