#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/SystemFacts.h"
#include "platform/SystemInfoTools.h"

inline constexpr std::size_t kRegistryBufferSize = 1024;
inline constexpr const char* kSysInfoUnavailable = "此时系统信息不可用";

// Reads a string value under `root`: true when the value was read. The text is that of a plain
// string value (one trailing NUL dropped); a value of another type is read but gives no text.
// A value that is missing or larger than the buffer leaves the text empty and gives false.
bool registryText(SystemFacts& facts, std::uint32_t root, const std::string& keyName,
                  const std::string& valueName, std::string& valueText);

// Starts the system-information tool that the registry names, else the first of
// `pathPrograms` found on the PATH; when none can be started, says so in a box.
void startSystemInformation(SystemFacts& facts, Launcher& launcher, Dialogs& dialogs,
                            const std::vector<std::string>& pathPrograms = systemInfoToolsOnPath());

// The version as the About box shows it: three plain numbers joined by dots.
std::string versionText(int major, int minor, int revision);
