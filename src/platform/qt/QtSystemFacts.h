#pragma once

#include "platform/SystemFacts.h"

// The registry on Windows (none elsewhere), the file system through Qt and the PATH through
// QStandardPaths.
class QtSystemFacts : public SystemFacts {
public:
    std::optional<RegistryAnswer> queryRegistryValue(std::uint32_t root, const std::string& key,
                                                     const std::string& valueName,
                                                     std::size_t bufferSize) override;
    bool fileExists(const std::string& path) override;
    std::optional<std::string> findProgram(const std::string& program) override;
};
