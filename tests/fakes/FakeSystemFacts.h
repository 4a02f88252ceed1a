#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/SystemFacts.h"

// A registry, a file system and a PATH that the test fills; records what was asked.
class FakeSystemFacts : public SystemFacts {
public:
    using ValueName = std::tuple<std::uint32_t, std::string, std::string>;  // root, key, value

    std::map<ValueName, RegistryAnswer> registry;
    std::set<std::string> files;
    std::map<std::string, std::string> programsOnPath;  // name -> full path

    std::vector<std::string> valueQueries;  // "key\value"
    std::vector<std::size_t> bufferSizes;
    std::vector<std::string> fileTests;
    std::vector<std::string> programSearches;

    void setString(const std::string& key, const std::string& valueName, const std::string& text) {
        registry[{kLocalMachine, key, valueName}] = {kStringType, text + '\0'};
    }

    std::optional<RegistryAnswer> queryRegistryValue(std::uint32_t root, const std::string& key,
                                                     const std::string& valueName,
                                                     std::size_t bufferSize) override {
        valueQueries.push_back(key + "\\" + valueName);
        bufferSizes.push_back(bufferSize);
        const auto found = registry.find({root, key, valueName});
        // A value larger than the buffer fails the query, as the registry's own does.
        if (found == registry.end() || found->second.bytes.size() > bufferSize) {
            return std::nullopt;
        }
        return found->second;
    }
    bool fileExists(const std::string& path) override {
        fileTests.push_back(path);
        return files.count(path) != 0;
    }
    std::optional<std::string> findProgram(const std::string& program) override {
        programSearches.push_back(program);
        const auto found = programsOnPath.find(program);
        if (found == programsOnPath.end()) {
            return std::nullopt;
        }
        return found->second;
    }
};
