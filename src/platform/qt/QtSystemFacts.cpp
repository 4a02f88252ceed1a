#include "platform/qt/QtSystemFacts.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#ifdef _WIN32
#include <windows.h>
#endif

std::optional<SystemFacts::RegistryAnswer> QtSystemFacts::queryRegistryValue(
    std::uint32_t root, const std::string& key, const std::string& valueName,
    std::size_t bufferSize) {
#ifdef _WIN32
    // The predefined root handles are 32-bit numbers, sign-extended to the width of a handle.
    const HKEY rootHandle = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
    // Query, set, create, enumerate, notify, link and read-control rights, as the tool's
    // look-up has always asked for them.
    const REGSAM access = 0x2003F;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(rootHandle, key.c_str(), 0, access, &opened) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::string buffer(bufferSize, '\0');
    DWORD type = 0;
    DWORD written = static_cast<DWORD>(bufferSize);
    const LONG status = RegQueryValueExA(opened, valueName.c_str(), nullptr, &type,
                                         reinterpret_cast<LPBYTE>(buffer.data()), &written);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS || written > bufferSize) {
        return std::nullopt;
    }
    buffer.resize(written);
    return RegistryAnswer{static_cast<std::uint32_t>(type), std::move(buffer)};
#else
    (void)root;
    (void)key;
    (void)valueName;
    (void)bufferSize;
    return std::nullopt;
#endif
}

bool QtSystemFacts::fileExists(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

std::optional<std::string> QtSystemFacts::findProgram(const std::string& program) {
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (found.isEmpty()) {
        return std::nullopt;
    }
    return found.toStdString();
}
