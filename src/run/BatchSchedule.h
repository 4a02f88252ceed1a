#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "page/Browser.h"
#include "platform/Timer.h"
#include "results/BatchSummary.h"

// A batch that comes round again every so many hours while the program is open: the ticked
// groups, read again on time, and never while another run or batch is going (the round then
// waits until the program is free). Between rounds its timer is set for the next one only. A group
// the service refused in two rounds in a row is left out of later rounds until the user ticks it
// again.
class BatchSchedule {
public:
    static constexpr int kFewestHours = 1;
    static constexpr int kMostHours = 168;
    static constexpr std::int64_t kHourMs = 3'600'000;
    // How often a round that came due while the program was busy looks whether it is free.
    static constexpr int kLookEveryMs = 1000;

    struct Events {
        // Whether a run or a batch is going, so that a round must wait.
        std::function<bool()> busy;
        // A round is due: these groups are to be read now.
        std::function<void(const std::vector<ChooserGroup>& groups)> startRound;
    };

    BatchSchedule(Clock& clock, Events events);

    // Rounds every `hours` hours (kept within 1 to 168) of these groups, the first `hours` from
    // now. Groups ticked again count their refusals afresh.
    void repeat(std::vector<ChooserGroup> groups, int hours);
    void stop();
    bool repeating() const { return hours_ > 0; }
    int hours() const { return hours_; }
    // When the next round is due, on the clock's own milliseconds.
    std::optional<std::int64_t> nextRoundAt() const;

    // A round's results: its refusals count towards leaving a group out.
    void roundEnded(const std::vector<BatchGroupResult>& results);
    // Whether later rounds leave the group out, the service having refused it twice in a row.
    bool leftOut(const std::string& groupNumber) const;

private:
    void look();
    // The schedule sleeps until the next round is due, and wakes only then.
    void wakeAt(std::int64_t at);

    Clock& clock_;
    Events events_;
    std::unique_ptr<Timer> timer_;
    std::vector<ChooserGroup> groups_;
    int hours_ = 0;
    std::int64_t nextAt_ = 0;
    std::map<std::string, int> refusedInARow_;
};
