#pragma once

#include <cstdint>
#include <string>

// Names the Windows version from the three numbers GetVersionExA reports; empty when the
// combination has no name.
std::string classifyWindowsVersion(std::uint32_t platformId, std::uint32_t major,
                                   std::uint32_t minor);

// Empty off Windows, which selects the record variant with group-named result files.
std::string windowsVersionName();
