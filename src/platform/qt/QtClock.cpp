#include "platform/qt/QtClock.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Window timers on the desktop this program was first made for never fire faster than the
// system tick, about 15.6 ms, so its 1 ms timers ran at that pace. They run at the same pace
// here instead of waking the process a thousand times a second.
constexpr int kShortestIntervalMs = 15;
// Qt lets a coarse timer come up to 5 % late, minutes for a wait of hours.
constexpr int kLongestCoarseMs = 60'000;

class QtTimer : public Timer {
public:
    QtTimer(std::function<void()> onTick, double speedUp)
        : Timer(std::move(onTick)), speedUp_(speedUp) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }

protected:
    void scheduleChanged() override {
        const int scaled = static_cast<int>(std::lround(interval() / speedUp_));
        timer_.setTimerType(scaled > kLongestCoarseMs ? Qt::PreciseTimer : Qt::CoarseTimer);
        timer_.setInterval(std::max(scaled, kShortestIntervalMs));
        if (enabled() && !timer_.isActive()) {
            timer_.start();
        } else if (!enabled()) {
            timer_.stop();
        }
    }

private:
    QTimer timer_;
    double speedUp_;
};

}  // namespace

std::unique_ptr<Timer> QtClock::createTimer(int intervalMs, bool enabled,
                                            std::function<void()> onTick) {
    auto timer = std::make_unique<QtTimer>(std::move(onTick), speedUp_);
    timer->setInterval(intervalMs);
    timer->setEnabled(enabled);
    return timer;
}

void QtClock::processPending() {
    QCoreApplication::processEvents();
}

std::int64_t QtClock::nowMs() const {
    return elapsed_.elapsed();
}
