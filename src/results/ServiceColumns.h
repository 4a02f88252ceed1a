#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "members/MemberFacts.h"
#include "members/MemberTable.h"
#include "results/MemberDetails.h"

// A column of the details that a workbook holds as text, or whose whole numbers it holds as
// numbers. A text cell with a date is written as a date whatever its column.
enum class ServiceColumnKind { Text, Number };

// One column the details add after the page's own where the answers were heard: its heading, its
// kind and its cell for a member the answers stated.
struct ServiceColumn {
    std::string_view heading;
    ServiceColumnKind kind;
    DetailCell (*value)(const MemberFacts& member);
};

// In their order: the role, the join and the last message to the second, the level, points and
// Q age, and the gender.
std::span<const ServiceColumn> serviceColumns();
std::vector<std::string> serviceHeadings();

// Adds those columns to the details of the page's table, each row by its number. A join before
// May 2012, a member who never spoke and a row no answer stated have empty cells there.
void addServiceColumns(MemberDetails& details, const MemberTable& table,
                       const std::vector<MemberFacts>& answered);

// A workbook cell of a service time: "YYYY-MM-DD hh:mm:ss" as a date cell, or an empty cell for 0.
DetailCell serviceTimeCell(std::int64_t unixSeconds);
