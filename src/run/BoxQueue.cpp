#include "run/BoxQueue.h"

BoxQueue::BoxQueue(Clock& clock, const WindowLife& life,
                   std::function<void(const RunMessage&)> open)
    : life_(life),
      open_(std::move(open)),
      timer_(clock.createTimer(0, false, [this] { openNext(); })) {}

void BoxQueue::ask(const RunMessage& message, std::function<void()> closed) {
    pending_.push_back(Pending{message, std::move(closed)});
    timer_->setEnabled(true);
}

void BoxQueue::stop() {
    timer_->setEnabled(false);
    pending_.clear();
}

void BoxQueue::openNext() {
    if (pending_.empty() || life_.closing()) {
        timer_->setEnabled(false);
        return;
    }
    Pending box = std::move(pending_.front());
    pending_.pop_front();
    open_(box.message);
    if (!life_.closing() && box.closed) {
        box.closed();
    }
}
