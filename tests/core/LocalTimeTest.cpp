#include "platform/LocalTime.h"

#include <gtest/gtest.h>

#include <limits>

TEST(LocalTime, GivesBackTheLocalTimeThatMadeTheMoment) {
    std::tm made{};
    made.tm_year = 2024 - 1900;
    made.tm_mon = 2;
    made.tm_mday = 4;
    made.tm_hour = 12;
    made.tm_min = 34;
    made.tm_sec = 56;
    made.tm_isdst = -1;
    const std::time_t moment = std::mktime(&made);
    ASSERT_NE(moment, std::time_t(-1));

    const std::tm local = localTime(moment);
    EXPECT_EQ(local.tm_year, 2024 - 1900);
    EXPECT_EQ(local.tm_mon, 2);
    EXPECT_EQ(local.tm_mday, 4);
    EXPECT_EQ(local.tm_hour, 12);
    EXPECT_EQ(local.tm_min, 34);
    EXPECT_EQ(local.tm_sec, 56);
    EXPECT_EQ(local.tm_wday, 1);  // a Monday
}

TEST(LocalTime, AMomentBeyondTheSystemsYearsGivesZeroes) {
    const std::tm local = localTime(std::numeric_limits<std::time_t>::max());
    EXPECT_EQ(local.tm_year, 0);
    EXPECT_EQ(local.tm_mon, 0);
    EXPECT_EQ(local.tm_mday, 0);
    EXPECT_EQ(local.tm_hour, 0);
}
