#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "history/MemberHistory.h"

// One run as the history's charts show it.
struct ChartPoint {
    std::int64_t runId = 0;
    std::string time;  // local time of the run, "YYYY-MM-DD HH:MM:SS"
    int members = 0;
    // Whether the run was compared with an earlier one; a group's first run has no bars.
    bool compared = false;
    int joined = 0;
    int left = 0;
    int renamed = 0;
    // What hovering the run's point or bars shows: its time to the minute and its figures.
    std::string text;
    bool operator==(const ChartPoint&) const = default;
};

// An axis from `low` to `high` in steps of `step`, the ends on whole steps.
struct AxisRange {
    int low = 0;
    int high = 1;
    int step = 1;
    int ticks() const { return (high - low) / step + 1; }
    bool operator==(const AxisRange&) const = default;
};

struct MembershipChart {
    std::vector<ChartPoint> points;  // oldest first
    AxisRange members;               // the member count's axis
    AxisRange changes;               // the axis of the joins and leaves, from 0
    // The points whose dates label the axis of the bars, few enough to be read, spread evenly
    // from the first to the last.
    std::vector<std::size_t> labelled;
};

// The charts of a group's runs: the members at each run, and the joins and leaves of each run
// compared with the one before. At most `maxLabels` (2 or more) dates label the bars.
MembershipChart membershipChart(const std::vector<RunFigures>& runs, std::size_t maxLabels = 6);

// An axis that holds `low` to `high` in at most `maxTicks` (2 or more) marks at 1, 2 or 5 times a
// power of ten; a single value gets a step on each side, but never below 0.
AxisRange roundAxis(int low, int high, int maxTicks = 6);

// "YYYY-MM-DD", the date of a run's time, for an axis label.
std::string chartDateLabel(const ChartPoint& point);
