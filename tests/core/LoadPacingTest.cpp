#include "run/LoadPacing.h"

#include <gtest/gtest.h>

// A page that brings 21 rows per scroll, 150 ms after it.
TEST(LoadPacing, ScrollsAgainOnlyOnceTheRowsOfTheLastScrollHaveArrived) {
    LoadPacing pacing(100);
    pacing.counted(21, 100, 0);
    ASSERT_TRUE(pacing.mayScroll());  // the first rows are there: no need to wait for a tick
    pacing.scrolled(10);
    pacing.counted(21, 100, 50);
    EXPECT_FALSE(pacing.mayScroll());  // the load has brought nothing yet
    pacing.counted(21, 100, 400);
    EXPECT_FALSE(pacing.mayScroll());  // nor later, however long: only the tick scrolls then
    pacing.counted(42, 100, 450);
    EXPECT_TRUE(pacing.mayScroll());
}

// The wait ends between ticks, as soon as a count shows it complete, and on a tick as well.
TEST(LoadPacing, EndsOnlyWhenEveryMemberIsThereAndTheLastScrollBroughtNothing) {
    const struct {
        const char* what;
        int rows;
        int memberCount;
        std::int64_t askedAfterScrollMs;
        bool ends;
    } cases[] = {
        {"complete and settled", 50, 50, LoadPacing::kSettleMs, true},
        {"more rows than shown", 52, 50, LoadPacing::kSettleMs, true},
        {"complete, but counted too soon after the scroll", 50, 50, 10, false},
        {"short of the count", 49, 50, LoadPacing::kSettleMs, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadPacing pacing(c.memberCount);
        pacing.counted(c.rows, c.memberCount, 0);
        pacing.scrolled(1000);
        pacing.counted(c.rows, c.memberCount, 1000 + c.askedAfterScrollMs);
        EXPECT_EQ(pacing.complete(), c.ends);
        EXPECT_EQ(pacing.tick(2001), c.ends);
    }
}

TEST(LoadPacing, ARowArrivingAfterTheLastScrollKeepsTheWaitGoing) {
    LoadPacing pacing(21);
    pacing.counted(21, 21, 0);
    pacing.scrolled(0);
    pacing.counted(21, 21, 500);
    pacing.counted(30, 21, 900);  // the page brought more than it showed: not done yet
    EXPECT_FALSE(pacing.tick(2001));
}

// After a switch of group, the page shows the previous group's count until the new group's
// first members arrive.
TEST(LoadPacing, FollowsTheMemberCountThePageShowsLatest) {
    LoadPacing pacing(9);
    EXPECT_EQ(pacing.stepTarget(), 1);
    pacing.counted(0, 9, 0);
    pacing.scrolled(0);
    // No row yet: the step target of the old count does not end the wait at once.
    for (int tick = 1; tick < LoadPacing::kTicksForFirstRows; ++tick) {
        EXPECT_FALSE(pacing.tick(tick * 2001)) << tick;
    }
    pacing.counted(21, 205, 9000);
    EXPECT_EQ(pacing.memberCount(), 205);
    EXPECT_EQ(pacing.stepTarget(), 21);
    EXPECT_FALSE(pacing.tick(10005));
}

TEST(LoadPacing, StepTargetEndsAWaitWhosePageStoppedLoading) {
    LoadPacing pacing(42);  // five ticks
    pacing.counted(21, 42, 0);
    pacing.scrolled(0);
    bool ended = false;
    int ticks = 0;
    while (!ended && ticks < 100) {
        ++ticks;
        ended = pacing.tick(ticks * 2001);
        pacing.counted(21, 42, ticks * 2001 + 500);
    }
    EXPECT_EQ(ticks, 5);
}

TEST(LoadPacing, APageThatStillGrowsIsNotCutOffByTheStepTarget) {
    LoadPacing pacing(30);  // four ticks, but the page loads ten rows per tick from 0
    int rows = 0;
    int ticks = 0;
    bool ended = false;
    while (!ended && ticks < 100) {
        rows = std::min(rows + 5, 60);  // slower than the count assumes, and more than shown
        pacing.counted(rows, 30, ticks * 2001 + 1000);
        ++ticks;
        ended = pacing.tick(ticks * 2001);
    }
    EXPECT_EQ(rows, 60);
}
