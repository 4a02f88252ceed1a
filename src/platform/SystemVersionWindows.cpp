#include <windows.h>

#include "platform/SystemVersion.h"

std::optional<WindowsVersionNumbers> windowsVersionNumbers() {
    // GetVersionExA, not RtlGetVersion: without a manifest naming newer systems it reports 6.2
    // on Windows 8.1, 10 and 11, and the program names and files its results as on Windows 8.
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    static_cast<void>(GetVersionExA(&info));
    return WindowsVersionNumbers{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
}
