#pragma once

#include <ctime>

// The local time of `time` in the system's time zone; all fields zero when the system cannot
// tell it (a time beyond the years it knows). Safe to call from any thread, unlike
// std::localtime.
std::tm localTime(std::time_t time);
