#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Facts about the machine that the program asks for but does not decide: registry values, files
// that exist, programs that can be started by name.
class SystemFacts {
public:
    // Registry roots as the registry numbers its predefined handles.
    static constexpr std::uint32_t kLocalMachine = 0x80000002;
    // The registry's type number for a plain string value.
    static constexpr std::uint32_t kStringType = 1;

    // What a value query wrote: the value's type and the bytes placed in the buffer, exactly as
    // many as the query reported.
    struct RegistryAnswer {
        std::uint32_t type = 0;
        std::string bytes;
        bool operator==(const RegistryAnswer&) const = default;
    };

    virtual ~SystemFacts() = default;

    // Opens `key` under `root` and reads the value `valueName` into a buffer of `bufferSize`
    // bytes. Nothing when the key cannot be opened, the value is missing or does not fit, and
    // always where the system has no registry.
    virtual std::optional<RegistryAnswer> queryRegistryValue(std::uint32_t root,
                                                             const std::string& key,
                                                             const std::string& valueName,
                                                             std::size_t bufferSize) = 0;
    // True when an ordinary file (not a folder) exists at `path`.
    virtual bool fileExists(const std::string& path) = 0;
    // The full path of the program that the name `program` would start, found on the PATH;
    // nothing when there is none.
    virtual std::optional<std::string> findProgram(const std::string& program) = 0;
};
