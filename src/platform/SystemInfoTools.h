#pragma once

#include <string>
#include <vector>

// The system-information programs to look for on the PATH, in order, when the registry names no
// tool. Windows names its tool in the registry, so there the list is empty.
std::vector<std::string> systemInfoToolsOnPath();
