#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "platform/Timer.h"
#include "platform/WindowLife.h"
#include "run/RunNotices.h"

// The boxes the run asks for, shown one at a time in the order asked. A box is never opened from
// inside the run that asks for it: asking only queues it, and the window's own event loop opens
// the next one, so the run is never held inside its own call while the user reads.
class BoxQueue {
public:
    // `open` shows one box and returns once the user has closed it.
    BoxQueue(Clock& clock, const WindowLife& life, std::function<void(const RunMessage&)> open);

    // Queues a box; `closed` runs once the user has closed it, unless the window closed meanwhile.
    void ask(const RunMessage& message, std::function<void()> closed = {});
    // Drops the boxes not yet shown: the window is going.
    void stop();

private:
    struct Pending {
        RunMessage message;
        std::function<void()> closed;
    };

    void openNext();

    const WindowLife& life_;
    std::function<void(const RunMessage&)> open_;
    std::deque<Pending> pending_;
    std::unique_ptr<Timer> timer_;
};
