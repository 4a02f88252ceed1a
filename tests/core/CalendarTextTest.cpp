// Dates as the program writes them in file names and sheets, and the blanks it trims.
#include <gtest/gtest.h>

#include "platform/Blanks.h"
#include "platform/CalendarText.h"

namespace {

using namespace std::chrono;

TEST(CalendarText, EachFieldIsPaddedAndOtherCharactersStay) {
    const local_seconds moment = local_days(2024y / February / 29) + 8h + 5min + 3s;
    struct Case {
        const char* pattern;
        const char* text;
    };
    for (const Case& c :
         {Case{"%Y-%m-%d %H:%M:%S", "2024-02-29 08:05:03"}, Case{"%Y%m%d-%H%M", "20240229-0805"},
          Case{"%Y-%m-%d %H%M", "2024-02-29 0805"}, Case{"100%", "100%"}, Case{"%q", "%q"}}) {
        EXPECT_EQ(calendarText(moment, c.pattern), c.text) << c.pattern;
    }
    EXPECT_EQ(calendarText(local_days(999y / January / 1), "%Y-%m-%d"), "0999-01-01");
}

// A time the system could not tell comes as zero fields; it must not become the day before.
TEST(CalendarText, ATimesFieldsAreWrittenAsTheyAre) {
    std::tm when{};
    when.tm_year = 124;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 23;
    when.tm_min = 59;
    when.tm_sec = 7;
    EXPECT_EQ(secondsText(when), "2024-03-04 23:59:07");
    EXPECT_EQ(localSeconds(when), local_days(2024y / March / 4) + 23h + 59min + 7s);
    EXPECT_EQ(secondsText(std::tm{}), "1900-01-00 00:00:00");
}

TEST(Blanks, OnlyTheEndsLoseTheirBlanks) {
    struct Case {
        std::string_view text;
        std::string_view blanks;
        std::string_view kept;
    };
    for (const Case& c : {Case{" \t甲 乙\r\n", kBlanks, "甲 乙"}, Case{" \t \n", kBlanks, ""},
                          Case{"", kBlanks, ""}, Case{" \t甲\n ", " ", "\t甲\n"}}) {
        EXPECT_EQ(withoutBlanks(c.text, c.blanks), c.kept) << c.text;
    }
}

}  // namespace
