#include "history/HistoryFigures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::string pointText(const ChartPoint& point) {
    const std::string head =
        point.time.substr(0, 16) + "：" + std::to_string(point.members) + "人；";
    if (!point.compared) {
        return head + "第一次提取，没有可比较的。";
    }
    return head + changeCountsText({point.joined, point.left, point.renamed});
}

long long stepsBelow(int value, long long step) {
    return static_cast<long long>(
        std::floor(static_cast<double>(value) / static_cast<double>(step)));
}

long long stepsAbove(int value, long long step) {
    return static_cast<long long>(
        std::ceil(static_cast<double>(value) / static_cast<double>(step)));
}

// The least of 1, 2 and 5 times a power of ten that spans `low` to `high` in `intervals` steps.
long long stepFor(int low, int high, int intervals) {
    for (long long power = 1;; power *= 10) {
        for (const long long factor : {1LL, 2LL, 5LL}) {
            const long long step = factor * power;
            if (stepsAbove(high, step) - stepsBelow(low, step) <= intervals) {
                return step;
            }
        }
    }
}

}  // namespace

AxisRange roundAxis(int low, int high, int maxTicks) {
    if (high < low) {
        std::swap(low, high);
    }
    if (low == high) {
        // A single value in the middle, with a step on each side.
        low = low != 0 ? low - 1 : 0;
        high += 1;
    }
    const long long step = stepFor(low, high, std::max(maxTicks, 2) - 1);
    AxisRange range;
    range.step = static_cast<int>(step);
    range.low = static_cast<int>(stepsBelow(low, step) * step);
    range.high = static_cast<int>(stepsAbove(high, step) * step);
    return range;
}

std::string chartDateLabel(const ChartPoint& point) {
    return point.time.substr(0, 10);
}

MembershipChart membershipChart(const std::vector<RunFigures>& runs, std::size_t maxLabels) {
    MembershipChart chart;
    chart.points.reserve(runs.size());
    int fewest = std::numeric_limits<int>::max();
    int most = 0;
    int changes = 0;
    for (const RunFigures& run : runs) {
        ChartPoint& point = chart.points.emplace_back();
        point.runId = run.run.id;
        point.time = run.run.time;
        point.members = run.run.membersRead;
        if (run.changes) {
            point.compared = true;
            point.joined = run.changes->joined;
            point.left = run.changes->left;
            point.renamed = run.changes->renamed;
            changes = std::max({changes, point.joined, point.left});
        }
        point.text = pointText(point);
        fewest = std::min(fewest, point.members);
        most = std::max(most, point.members);
    }
    if (!chart.points.empty()) {
        chart.members = roundAxis(fewest, most);
    }
    chart.changes = roundAxis(0, std::max(changes, 1));

    const std::size_t count = chart.points.size();
    const std::size_t labels = std::max<std::size_t>(maxLabels, 2);
    if (count <= labels) {
        for (std::size_t i = 0; i < count; ++i) {
            chart.labelled.push_back(i);
        }
    } else {
        for (std::size_t k = 0; k < labels; ++k) {
            chart.labelled.push_back((k * (count - 1) + (labels - 1) / 2) / (labels - 1));
        }
    }
    return chart;
}
