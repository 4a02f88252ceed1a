#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

// A local date and time as a text, by a pattern in which %Y stands for the four-digit year and
// %m, %d, %H, %M and %S for the two-digit month, day, hour, minute and second; any other
// character is kept. These are std::format's own fields for the calendar, which this library
// does not have yet.
std::string calendarText(const std::chrono::year_month_day& day, std::chrono::seconds timeOfDay,
                         std::string_view pattern);
std::string calendarText(std::chrono::local_seconds moment, std::string_view pattern);
// From the fields as they are, so that the zero fields of a time the system could not tell stay
// recognisable instead of rolling over into a real date.
std::string calendarText(const std::tm& when, std::string_view pattern);

// The moment a std::tm of the local time names.
std::chrono::local_seconds localSeconds(const std::tm& when);

// "YYYY-MM-DD hh:mm:ss", as the history and its reports write a run's time.
std::string secondsText(const std::tm& when);
