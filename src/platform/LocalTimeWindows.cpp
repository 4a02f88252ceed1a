#include <time.h>

#include "platform/LocalTime.h"

std::tm localTime(std::time_t time) {
    std::tm local{};
    // Microsoft's localtime_s takes the result first, unlike C11's.
    if (localtime_s(&local, &time) != 0) {
        return std::tm{};
    }
    return local;
}
