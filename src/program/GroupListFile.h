#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/ResultStore.h"

// The drop-down lists of groupNameBox, groupNumberBox and memberCountBox, kept between runs in
// Wodequn.txt.
struct GroupLists {
    std::vector<std::string> names;
    std::vector<std::string> numbers;
    std::vector<std::string> counts;
};

// Each "|"-separated piece of a line feeds its own list, so a short line leaves the lists uneven.
void appendGroupListLine(GroupLists& lists, std::string_view line);

// One line per group number; a missing name or count is written as an empty field.
std::string formatGroupList(const GroupLists& lists);

struct GroupListLocation {
    std::string path;
    bool atDriveRoot;
};

GroupListLocation groupListLoadPath(std::string_view appFolder, char separator = kNativeSeparator);

// Appends the separator even at a root, where the doubled separator still names the root's file.
std::string groupListSavePath(std::string_view appFolder, char separator = kNativeSeparator);

std::optional<std::vector<std::string>> readGroupListLines(const std::string& path);

bool saveGroupList(const std::string& path, const GroupLists& lists);
