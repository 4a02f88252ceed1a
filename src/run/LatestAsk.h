#pragma once

#include <memory>

// "Only the latest answer counts": each ask of a series gets a ticket, and an answer counts only
// while its ticket is the series' latest. Asking again, dropping the series, or the asker going
// away makes every earlier ticket stale, so a late answer, or one that comes after its asker has
// gone, is dropped without touching anything.
class LatestAsk {
public:
    class Ticket {
    public:
        bool current() const { return *latest_ == serial_; }

    private:
        friend class LatestAsk;
        Ticket(std::shared_ptr<const unsigned> latest, unsigned serial)
            : latest_(std::move(latest)), serial_(serial) {}
        std::shared_ptr<const unsigned> latest_;
        unsigned serial_;
    };

    LatestAsk() = default;
    LatestAsk(const LatestAsk&) = delete;
    LatestAsk& operator=(const LatestAsk&) = delete;
    ~LatestAsk() { drop(); }

    Ticket ask() { return Ticket(latest_, ++*latest_); }
    // No answer asked for so far counts any more.
    void drop() { ++*latest_; }

private:
    std::shared_ptr<unsigned> latest_ = std::make_shared<unsigned>(0);
};
