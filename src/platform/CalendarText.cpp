#include "platform/CalendarText.h"

#include <charconv>

namespace {

void appendPadded(std::string& out, long value, int width) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value).ptr;
    if (value < 0) {
        out.push_back('-');
    }
    for (auto count = end - digits; count < width; ++count) {
        out.push_back('0');
    }
    out.append(digits, end);
}

}  // namespace

std::string calendarText(const std::chrono::year_month_day& day, std::chrono::seconds timeOfDay,
                         std::string_view pattern) {
    const std::chrono::hh_mm_ss<std::chrono::seconds> time(timeOfDay);
    std::string out;
    out.reserve(pattern.size() + 8);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out.push_back(pattern[i]);
            continue;
        }
        switch (pattern[++i]) {
            case 'Y':
                appendPadded(out, static_cast<int>(day.year()), 4);
                break;
            case 'm':
                appendPadded(out, static_cast<unsigned>(day.month()), 2);
                break;
            case 'd':
                appendPadded(out, static_cast<unsigned>(day.day()), 2);
                break;
            case 'H':
                appendPadded(out, time.hours().count(), 2);
                break;
            case 'M':
                appendPadded(out, time.minutes().count(), 2);
                break;
            case 'S':
                appendPadded(out, static_cast<long>(time.seconds().count()), 2);
                break;
            default:
                out.push_back('%');
                out.push_back(pattern[i]);
        }
    }
    return out;
}

std::string calendarText(std::chrono::local_seconds moment, std::string_view pattern) {
    const auto day = std::chrono::floor<std::chrono::days>(moment);
    return calendarText(std::chrono::year_month_day(day), moment - day, pattern);
}

std::chrono::local_seconds localSeconds(const std::tm& when) {
    using namespace std::chrono;
    return local_days(year(when.tm_year + 1900) / month(static_cast<unsigned>(when.tm_mon + 1)) /
                      day(static_cast<unsigned>(when.tm_mday))) +
           hours(when.tm_hour) + minutes(when.tm_min) + seconds(when.tm_sec);
}

std::string calendarText(const std::tm& when, std::string_view pattern) {
    using namespace std::chrono;
    return calendarText(
        year_month_day(year(when.tm_year + 1900), month(static_cast<unsigned>(when.tm_mon + 1)),
                       day(static_cast<unsigned>(when.tm_mday))),
        hours(when.tm_hour) + minutes(when.tm_min) + seconds(when.tm_sec), pattern);
}

std::string secondsText(const std::tm& when) {
    return calendarText(when, "%Y-%m-%d %H:%M:%S");
}
