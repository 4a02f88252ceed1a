#pragma once

#include <system_error>

// The error a Windows call left (GetLastError), as the portable error the rest of the program
// reads its reasons from.
std::error_code errorFromWindows(unsigned long windowsError);
std::error_code lastWindowsError();
