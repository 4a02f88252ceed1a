#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/SystemFacts.h"

// The Windows registry, for SystemFacts: opens `key` under the predefined `root` for reading
// only and reads `valueName`. Key and value names are UTF-8; a string value comes back as UTF-8
// with its closing NUL. Nothing when the key cannot be opened, the value is missing, or it takes
// more than `bufferSize` bytes (a string in UTF-8).
std::optional<SystemFacts::RegistryAnswer> readRegistryValue(std::uint32_t root,
                                                             const std::string& key,
                                                             const std::string& valueName,
                                                             std::size_t bufferSize);
