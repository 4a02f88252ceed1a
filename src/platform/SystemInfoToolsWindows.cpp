/*
 * Gives an empty list, so a PATH search has no candidates.
 */
#include "platform/SystemInfoTools.h"

std::vector<std::string> systemInfoToolsOnPath() {
    return {};
}
