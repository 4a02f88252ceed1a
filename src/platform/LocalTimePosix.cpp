/*
 * Uses localtime_r, which fills the caller's buffer instead of shared storage.
 */
#include <ctime>

#include "platform/LocalTime.h"

std::tm localTime(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) {
        return std::tm{};
    }
    return local;
}
