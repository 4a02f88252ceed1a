#include <windows.h>

#include "platform/Registry.h"
#include "platform/WindowsText.h"

namespace {

bool isText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

std::optional<SystemFacts::RegistryAnswer> readRegistryValue(std::uint32_t root,
                                                             const std::string& key,
                                                             const std::string& valueName,
                                                             std::size_t bufferSize) {
    // The predefined root handles are 32-bit numbers, sign-extended to the width of a handle.
    const HKEY rootHandle = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
    // Read rights only: asking for more on HKEY_LOCAL_MACHINE is refused to ordinary users.
    HKEY opened = nullptr;
    if (RegOpenKeyExW(rootHandle, wideFromUtf8(key).c_str(), 0, KEY_READ, &opened) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // UTF-16 takes up to twice the bytes of the narrow text, and UTF-8 at most half again more
    // than UTF-16, so this buffer holds every value whose narrow form fits in bufferSize.
    std::wstring buffer(bufferSize + 1, L'\0');
    DWORD type = 0;
    DWORD written = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const LONG status = RegQueryValueExW(opened, wideFromUtf8(valueName).c_str(), nullptr, &type,
                                         reinterpret_cast<LPBYTE>(buffer.data()), &written);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::string bytes;
    if (isText(type)) {
        bytes = utf8FromWide(buffer.data(), written / sizeof(wchar_t));
    } else {
        bytes.assign(reinterpret_cast<const char*>(buffer.data()), written);
    }
    if (bytes.size() > bufferSize) {
        return std::nullopt;
    }
    return SystemFacts::RegistryAnswer{static_cast<std::uint32_t>(type), std::move(bytes)};
}
