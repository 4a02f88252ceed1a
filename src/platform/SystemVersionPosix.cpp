/*
 * Gives no value, which callers can tell from all-zero numbers.
 */
#include "platform/SystemVersion.h"

std::optional<WindowsVersionNumbers> windowsVersionNumbers() {
    return std::nullopt;
}
