/*
 * Builds a fixed list of four program names on each call.
 */
#include "platform/SystemInfoTools.h"

std::vector<std::string> systemInfoToolsOnPath() {
    return {"hardinfo2", "hardinfo", "kinfocenter", "gnome-system-monitor"};
}
