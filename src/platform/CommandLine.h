#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one command line that Windows hands a new program, built from a program and its argument
// list so that the program's own start-up code (CommandLineToArgvW, the C runtime) splits it
// into exactly those arguments again: an argument with a space, a tab or a quote is quoted, and
// the backslashes before a quote are doubled. No text of an argument can add another argument.
// Empty when the program's name holds a quote or any text holds a NUL, which no command line
// can carry.
std::optional<std::string> windowsCommandLine(std::string_view program,
                                              const std::vector<std::string>& arguments);
