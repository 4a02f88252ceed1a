#pragma once

#include <string>
#include <string_view>

#include "run/RunRules.h"

// How far the program has come, as the window's bar and the first panel of its status bar show
// it: a prefix that names the phase and a value from 0 to 100. The run and the group reader give
// these values; how the window shows them is its own business.
struct Progress {
    static constexpr int kMaximum = 100;

    std::string_view prefix = kReadyPrefix;
    int value = 0;

    bool full() const { return value >= kMaximum; }
    // The status panel's text: the prefix, the value and " %".
    std::string statusText() const { return ::statusText(prefix, value); }
    bool operator==(const Progress&) const = default;
};
