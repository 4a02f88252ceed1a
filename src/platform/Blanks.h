#pragma once

#include <string_view>

// The blanks around a text that the program drops: space, tab, carriage return and line feed.
inline constexpr std::string_view kBlanks = " \t\r\n";

// `text` without the blanks at its two ends; a caller that must keep some of them names its own
// set, and says why.
std::string_view withoutBlanks(std::string_view text, std::string_view blanks = kBlanks);
