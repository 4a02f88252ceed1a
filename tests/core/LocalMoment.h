#pragma once

#include <cstdint>
#include <ctime>

// The moment, in Unix seconds, that the local time names, as the member service sends a time.
inline std::int64_t localMoment(int year, int month, int day, int hour = 12, int minute = 0,
                                int second = 0) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}
