/*
 * Reads the system's version numbers and turns them into a display name through nested switches:
 * platform first, then major, then minor where it matters. A failed reading and an unnamed
 * combination both end as an empty string.
 */
#include "platform/WindowsVersionName.h"

#include "platform/SystemVersion.h"

std::string classifyWindowsVersion(std::uint32_t platformId, std::uint32_t major,
                                   std::uint32_t minor) {
    // The platform must be told apart first, since version numbers repeat across platforms: 4.0 is
    // "Windows 95" under platform 1 but "WindowsNT 4.0" under platform 2.
    switch (platformId) {
        case 0:
            return "Windows 32s";
        case 1:
            // The major number is not looked at here: 4.10 gives "Windows 98" by its 10 alone.
            switch (minor) {
                case 0:
                    return "Windows 95";
                case 10:
                    return "Windows 98";
                case 90:
                    return "Windows Mellinnium";
                default:
                    return "";
            }
        case 2:
            switch (major) {
                case 3:
                    return "WindowsNT 3.51";
                case 4:
                    return "WindowsNT 4.0";
                case 5:
                    switch (minor) {
                        case 0:
                            return "Windows 2000";
                        case 1:
                            return "Windows XP";
                        case 2:
                            return "Windows 2003";
                        default:
                            return "";
                    }
                case 6:
                    switch (minor) {
                        case 0:
                            return "Windows Vista";
                        case 1:
                            return "Windows 7";
                        case 2:
                            return "Windows 8";
                        default:
                            return "";
                    }
                // Majors above 6 land here, so 10.0 has no name.
                default:
                    return "";
            }
        // Unlike the other unmatched cases this text is not empty, so a test for emptiness does
        // not catch it.
        default:
            return "未知系统版本";
    }
}

std::string windowsVersionName() {
    // A failed call gives the zeroed record, which names "Windows 32s".
    const std::optional<WindowsVersionNumbers> numbers = windowsVersionNumbers();
    if (!numbers) {
        return "";
    }
    return classifyWindowsVersion(numbers->platformId, numbers->major, numbers->minor);
}
