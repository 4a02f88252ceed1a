// What the history's charts show of a group's runs: the values, not the pixels.
#include "history/HistoryFigures.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

RunFigures run(std::int64_t id, std::string time, int members,
               std::optional<ChangeCounts> changes = std::nullopt) {
    return {{id, "318420917", "读书会", std::move(time), members}, changes};
}

std::vector<RunFigures> runsOfDays(int count) {
    std::vector<RunFigures> runs;
    for (int i = 0; i < count; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2024-%02d-%02d 09:30:00", 1 + i / 28, 1 + i % 28);
        runs.push_back(run(i + 1, time, 3000 + i,
                           i == 0 ? std::nullopt : std::optional<ChangeCounts>({i, 1, 0})));
    }
    return runs;
}

}  // namespace

TEST(MembershipChart, GivesEachRunItsMembersItsJoinsAndLeavesAndWhatHoveringItSays) {
    const MembershipChart chart = membershipChart({
        run(4, "2024-03-01 12:00:00", 205),
        run(9, "2024-03-08 12:30:15", 212, ChangeCounts{9, 2, 4}),
        run(12, "2024-03-15 08:05:00", 198, ChangeCounts{0, 14, 0}),
    });
    ASSERT_EQ(chart.points.size(), 3u);
    EXPECT_EQ(chart.points[0], (ChartPoint{4, "2024-03-01 12:00:00", 205, false, 0, 0, 0,
                                           "2024-03-01 12:00：205人；第一次提取，没有可比较的。"}));
    EXPECT_EQ(chart.points[1],
              (ChartPoint{9, "2024-03-08 12:30:15", 212, true, 9, 2, 4,
                          "2024-03-08 12:30：212人；新加入9人，退出2人，群名片或昵称改变4人。"}));
    EXPECT_EQ(chart.points[2].left, 14);
    // The axes hold every value on round steps: 198 to 212 members, 14 leaves.
    EXPECT_EQ(chart.members, (AxisRange{195, 215, 5}));
    EXPECT_EQ(chart.changes, (AxisRange{0, 15, 5}));
    EXPECT_EQ(chart.labelled, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(chartDateLabel(chart.points[1]), "2024-03-08");
}

TEST(MembershipChart, LabelsAFewRunsSpreadFromTheFirstToTheLastWhenThereAreMany) {
    const MembershipChart chart = membershipChart(runsOfDays(100), 8);
    ASSERT_EQ(chart.labelled.size(), 8u);
    EXPECT_EQ(chart.labelled.front(), 0u);
    EXPECT_EQ(chart.labelled.back(), 99u);
    for (std::size_t k = 1; k < chart.labelled.size(); ++k) {
        const std::size_t gap = chart.labelled[k] - chart.labelled[k - 1];
        EXPECT_TRUE(gap == 14 || gap == 15) << "gap " << gap << " before label " << k;
    }
    EXPECT_EQ(chart.members, (AxisRange{3000, 3100, 20}));
    EXPECT_EQ(chart.changes, (AxisRange{0, 100, 20}));
    EXPECT_EQ(membershipChart(runsOfDays(9), 8).labelled.size(), 8u);
    EXPECT_EQ(membershipChart(runsOfDays(8), 8).labelled.size(), 8u);
}

TEST(MembershipChart, AGroupWithOneRunOrNoneStillHasAxesToDrawOn) {
    const MembershipChart one = membershipChart({run(1, "2024-03-01 12:00:00", 3000)});
    ASSERT_EQ(one.points.size(), 1u);
    EXPECT_FALSE(one.points[0].compared);
    EXPECT_EQ(one.members, (AxisRange{2999, 3001, 1}));
    EXPECT_EQ(one.changes, (AxisRange{0, 1, 1}));
    EXPECT_EQ(one.labelled, std::vector<std::size_t>{0});

    const MembershipChart none = membershipChart({});
    EXPECT_TRUE(none.points.empty());
    EXPECT_TRUE(none.labelled.empty());
}

TEST(RoundAxis, HoldsTheValuesInFewMarksOnRoundSteps) {
    const struct {
        int low, high, maxTicks;
        AxisRange axis;
    } cases[] = {
        {0, 7, 6, {0, 8, 2}},
        {0, 5, 6, {0, 5, 1}},
        {0, 11, 6, {0, 15, 5}},
        {2991, 3027, 6, {2990, 3030, 10}},
        {0, 1, 6, {0, 1, 1}},
        {7, 7, 6, {6, 8, 1}},
        {0, 0, 6, {0, 1, 1}},
        {30, 10, 6, {10, 30, 5}},
        {0, 123456, 6, {0, 150000, 50000}},
    };
    for (const auto& c : cases) {
        const AxisRange axis = roundAxis(c.low, c.high, c.maxTicks);
        EXPECT_EQ(axis, c.axis) << c.low << ".." << c.high << " gave " << axis.low << ".."
                                << axis.high << " by " << axis.step;
        EXPECT_LE(axis.ticks(), c.maxTicks);
        EXPECT_LE(axis.low, std::min(c.low, c.high));
        EXPECT_GE(axis.high, std::max(c.low, c.high));
    }
}
