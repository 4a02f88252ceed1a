#pragma once

#include <cstdint>
#include <optional>

// The three numbers of the Windows version record that name the system.
struct WindowsVersionNumbers {
    std::uint32_t platformId = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
};

// What GetVersionExA reports on Windows, all zero when the call fails; nothing on other systems.
std::optional<WindowsVersionNumbers> windowsVersionNumbers();
