/*
 * Answers questions about the machine by asking the registry, the file system and the program
 * search path afresh on each call, keeping nothing between calls.
 */
#include "platform/qt/QtSystemFacts.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#ifdef _WIN32
#include "platform/Registry.h"
#endif

std::optional<SystemFacts::RegistryAnswer> QtSystemFacts::queryRegistryValue(
    std::uint32_t root, const std::string& key, const std::string& valueName,
    std::size_t bufferSize) {
#ifdef _WIN32
    return readRegistryValue(root, key, valueName, bufferSize);
#else
    (void)root;
    (void)key;
    (void)valueName;
    (void)bufferSize;
    return std::nullopt;
#endif
}

bool QtSystemFacts::fileExists(const std::string& path) {
    // A folder gives false, and a symbolic link is judged by its target.
    return QFileInfo(QString::fromStdString(path)).isFile();
}

std::optional<std::string> QtSystemFacts::findProgram(const std::string& program) {
    // A bare name is searched for in PATH, and the match must be executable.
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (found.isEmpty()) {
        return std::nullopt;
    }
    return found.toStdString();
}
