#pragma once

#include <ctime>

// The local time of a moment, as the system's time zone has it.
std::tm localTime(std::time_t moment);
