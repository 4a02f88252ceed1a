#include "platform/WindowsVersionName.h"

#include <gtest/gtest.h>

#include "results/ResultStore.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(windowsVersionName, ClassifiesEveryRowOfTheDecisionTable) {
    const struct {
        std::uint32_t platformId, major, minor;
        std::string name;
    } cases[] = {
        {0, 0, 0, "Windows 32s"},
        {0, 6, 1, "Windows 32s"},
        {1, 4, 0, "Windows 95"},
        {1, 4, 10, "Windows 98"},
        {1, 4, 90, "Windows Mellinnium"},
        {1, 0, 5, ""},
        {1, 6, 1, ""},
        {2, 3, 10, "WindowsNT 3.51"},
        {2, 4, 90, "WindowsNT 4.0"},
        {2, 5, 0, "Windows 2000"},
        {2, 5, 1, "Windows XP"},
        {2, 5, 2, "Windows 2003"},
        {2, 5, 3, ""},
        {2, 6, 0, "Windows Vista"},
        {2, 6, 1, "Windows 7"},
        {2, 6, 2, "Windows 8"},
        {2, 6, 3, ""},
        {2, 0, 0, ""},
        {2, 2, 1, ""},
        {2, 7, 0, ""},
        {2, 10, 0, ""},
        {3, 0, 0, "未知系统版本"},
        {3, 6, 1, "未知系统版本"},
        {4294967295u, 5, 1, "未知系统版本"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyWindowsVersion(c.platformId, c.major, c.minor), c.name)
            << "(" << c.platformId << ", " << c.major << ", " << c.minor << ")";
    }
}

#ifdef _WIN32
// The version comes from GetVersionExA, which tells a program without a manifest that names newer
// systems that Windows 8.1, 10 and 11 are 6.2: there the name is "Windows 8" and the files are
// named by number only, as the program this one replaces named them on those systems.
TEST(windowsVersionName, NamesTheVersionGetVersionExATells) {
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto realVersion = reinterpret_cast<GetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(realVersion, nullptr);
    OSVERSIONINFOW real{};
    real.dwOSVersionInfoSize = sizeof real;
    ASSERT_EQ(realVersion(&real), 0);
    if (real.dwMajorVersion < 6 || (real.dwMajorVersion == 6 && real.dwMinorVersion < 2)) {
        // Older systems are told their own version.
        EXPECT_EQ(windowsVersionName(),
                  classifyWindowsVersion(2, real.dwMajorVersion, real.dwMinorVersion));
        return;
    }
    EXPECT_EQ(windowsVersionName(), "Windows 8");
    EXPECT_EQ(nameFormFor(windowsVersionName()), NameForm::NumberOnly);
    EXPECT_EQ(scanVariantFor(windowsVersionName()), ScanVariant::Record);
}
#else
TEST(windowsVersionName, OffWindowsSelectsTheRecordVariantWithGroupNamedFiles) {
    const std::string name = windowsVersionName();
    EXPECT_EQ(name, "");
    EXPECT_EQ(scanVariantFor(name), ScanVariant::Record);
    EXPECT_EQ(nameFormFor(name), NameForm::GroupNamed);
}
#endif

}  // namespace
